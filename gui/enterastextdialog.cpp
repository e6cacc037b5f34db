#include "enterastextdialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSpinBox>
#include <vector>

#include "appglobals.h"
#include "texttranslationtables.h"

namespace {

const char HEXTable[] = "0123456789ABCDEF";

bool containsRange(const QByteArray& alphabet, char first, char last) {
  for (char c = first; c <= last; ++c)
    if (!alphabet.contains(c)) return false;
  return true;
}

// A bracket class of exactly the alphabet's characters, metacharacters escaped.
QString characterClass(const QByteArray& alphabet) {
  static const QByteArray metacharacters("\\^$.|?*+()[]{}-");
  QString result = "[";
  for (int i = 0; i < alphabet.size(); ++i) {
    const char c = alphabet[i];
    bool ranged = false;
    for (const char* range : {"az", "AZ", "09"}) {
      if (c == range[0] && containsRange(alphabet, range[0], range[1])) {
        result += QLatin1Char(range[0]) + QString("-") + QLatin1Char(range[1]);
        i += range[1] - range[0];
        ranged = true;
      }
    }
    if (ranged) continue;
    if (metacharacters.contains(c)) result += '\\';
    result += QLatin1Char(c);
  }
  return result + "]";
}

const QString& TextRegExpBases(int table) {
  static const QString bases[3] = {characterClass(TextTranslationTables[0]),
                                   characterClass(TextTranslationTables[1]),
                                   characterClass(TextTranslationTables[2])};
  return bases[table];
}

QHash<char, int> TranslationHashes[3];
bool TranslationHashesInitialized = false;

int symbolCode(int table, char c) { return TranslationHashes[table].value(c, 0); }

}  // namespace

EnterAsTextDialog::EnterAsTextDialog(int maxNumOfBytes_, QWidget* parent)
    : QDialog(parent), maxNumOfBytes(maxNumOfBytes_) {
  setWindowTitle(tr("Convert text to hex"));
  setSizeGripEnabled(false);
  QVBoxLayout* layout = new QVBoxLayout;
  createNumOfBytesWidgets(layout);
  createTextWidgets(layout);
  createHEXWidgets(layout);
  createTranslationTableWidgets(layout);
  showTranslationTable(translationTable);
  // A restored text that does not fit stays without a validator until the next accepted change.
  installTextValidator(numOfBytes, translationTable);
  generateHEX(textEdit->text());

  QHBoxLayout* bottomRow = new QHBoxLayout;
  bottomRow->addStretch();
  closeButton = new QPushButton(tr("Close"), this);
  closeButton->setObjectName("closeButton");
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  bottomRow->addWidget(closeButton);
  connect(this, &QDialog::finished, this, &EnterAsTextDialog::onFinished);
  layout->addStretch(2);
  layout->addLayout(bottomRow);
  setLayout(layout);
}

EnterAsTextDialog::~EnterAsTextDialog() {
  pSettings->beginGroup("EnterAsText");
  pSettings->setValue("Text", textEdit->text());
  pSettings->setValue("NumOfBytes", numOfBytesBox->value());
  pSettings->setValue("TranslationTable", translationTableBox->currentIndex());
  pSettings->endGroup();
  pSettings->sync();
}

void EnterAsTextDialog::createNumOfBytesWidgets(QBoxLayout* layout) {
  QLabel* label = new QLabel(tr("Desired watermarking payload size (bytes)") + ":", this);
  numOfBytesBox = new QSpinBox(this);
  numOfBytesBox->setObjectName("numOfBytesBox");
  numOfBytes = qBound(0, readSettingInt("EnterAsText/NumOfBytes", qMin(4, maxNumOfBytes)), maxNumOfBytes);
  numOfBytesBox->setRange(0, maxNumOfBytes);
  numOfBytesBox->setValue(numOfBytes);
  connect(numOfBytesBox, qOverload<int>(&QSpinBox::valueChanged), this, &EnterAsTextDialog::onNumOfBytesChanged);
  label->setBuddy(numOfBytesBox);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(numOfBytesBox);
  row->addStretch();
  layout->addLayout(row);
}

void EnterAsTextDialog::createTextWidgets(QBoxLayout* layout) {
  QLabel* label = new QLabel(tr("Text to convert into hex") + ":", this);
  textEdit = new QLineEdit(this);
  textEdit->setObjectName("textEdit");
  textEdit->setText(readSettingString("EnterAsText/Text"));
  connect(textEdit, &QLineEdit::textChanged, this, &EnterAsTextDialog::generateHEX);
  label->setBuddy(textEdit);
  layout->addWidget(label);
  layout->addWidget(textEdit);
}

void EnterAsTextDialog::createHEXWidgets(QBoxLayout* layout) {
  QLabel* label = new QLabel(tr("Resulting hex payload") + ":", this);
  QLabel* prefix = new QLabel("<b>0x</b>", this);
  prefix->setTextFormat(Qt::RichText);
  hexEdit = new QLineEdit(this);
  hexEdit->setObjectName("hexEdit");
  hexEdit->setReadOnly(true);
  connect(this, &EnterAsTextDialog::HEXGenerated, hexEdit, &QLineEdit::setText);
  layout->addWidget(label);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(prefix);
  row->addWidget(hexEdit);
  layout->addLayout(row);
}

void EnterAsTextDialog::createTranslationTableWidgets(QBoxLayout* layout) {
  QLabel* label = new QLabel(tr("Translation table") + ":", this);
  translationTableBox = new QComboBox(this);
  translationTableBox->setObjectName("translationTableBox");
  translationTableBox->addItem(tr("5 bits"));
  translationTableBox->addItem(tr("6 bits"));
  translationTableBox->addItem(tr("7 bits"));
  translationTable = readSettingInt("EnterAsText/TranslationTable", 1);
  if (translationTable < 0 || translationTable > 2) translationTable = 1;  // not one of the three alphabets
  translationTableBox->setCurrentIndex(translationTable);
  label->setBuddy(translationTableBox);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(translationTableBox);
  row->addStretch();
  layout->addLayout(row);

  layout->addWidget(new QLabel(tr("Symbols available in this translation table") + ":", this));
  symbolsLabel = new QLabel(this);
  symbolsLabel->setObjectName("symbolsLabel");
  symbolsLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  symbolsLabel->setWordWrap(true);
  symbolsLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  // Plain text, so that "<", "=" and ">" of the 7-bit alphabet are shown and not read as markup.
  symbolsLabel->setTextFormat(Qt::PlainText);
  QFont bold = symbolsLabel->font();
  bold.setBold(true);
  symbolsLabel->setFont(bold);
  layout->addWidget(symbolsLabel);
  connect(translationTableBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &EnterAsTextDialog::onTranslationTableSelected);
}

bool EnterAsTextDialog::installTextValidator(int n, int table) {
  const int maxCharacters = n * 8 / (table + 5);
  const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(TextRegExpBases(table) + QString("{0,%1}").arg(maxCharacters)));
  QRegularExpressionValidator* validator = new QRegularExpressionValidator(pattern, textEdit);
  QString text = textEdit->text();
  int position = 0;
  if (validator->validate(text, position) != QValidator::Acceptable) {
    delete validator;
    return false;
  }
  QValidator* old = const_cast<QValidator*>(textEdit->validator());
  textEdit->setValidator(validator);
  delete old;
  return true;
}

void EnterAsTextDialog::onNumOfBytesChanged(int n) {
  if (installTextValidator(n, translationTable)) {
    numOfBytes = n;
    emit numOfBytesChanged(static_cast<uint>(n));
    generateHEX(textEdit->text());
    return;
  }
  doesNotFitWarning(n, translationTable);
  const QSignalBlocker blocker(numOfBytesBox);
  numOfBytesBox->setValue(numOfBytes);
}

void EnterAsTextDialog::onTranslationTableSelected(int table) {
  if (installTextValidator(numOfBytes, table)) {
    translationTable = table;
    showTranslationTable(table);
    generateHEX(textEdit->text());
    return;
  }
  doesNotFitWarning(numOfBytes, table);
  const QSignalBlocker blocker(translationTableBox);
  translationTableBox->setCurrentIndex(translationTable);
}

void EnterAsTextDialog::doesNotFitWarning(int n, int table) {
  QMessageBox box(QMessageBox::Warning, tr("Sonaveil GUI"),
                  tr("Specified text string does not fit into %1 bytes or\ncan not be represented within the "
                     "%2-bits translation table.")
                      .arg(n)
                      .arg(table + 5),
                  QMessageBox::Ok, this);
  box.exec();
}

void EnterAsTextDialog::showTranslationTable(int table) {
  QString text = "<space>";
  for (char c : TextTranslationTables[table]) text += QLatin1Char(c) + QString("  ");
  symbolsLabel->setText(text);
}

void EnterAsTextDialog::generateHEX(QString text) {
  if (!TranslationHashesInitialized) {
    for (int table = 0; table < 3; ++table)
      for (int k = 0; k < TextTranslationTables[table].size(); ++k)
        TranslationHashes[table].insert(TextTranslationTables[table][k], k + 1);
    TranslationHashesInitialized = true;
  }
  const QByteArray characters = text.toLatin1();  // outside Latin-1: '?'
  const int width = translationTable + 5;
  const int bitCount = numOfBytes * 8;
  std::vector<int> bits(static_cast<size_t>(bitCount), 0);
  for (int j = 0; j < characters.size(); ++j) {
    const int code = symbolCode(translationTable, characters[j]);
    for (int i = 0; i < width; ++i) {
      const int position = j * width + i;
      if (position < bitCount) bits[static_cast<size_t>(position)] = (code >> i) & 1;
    }
  }
  QString hex;
  for (int k = 0; 4 * k < bitCount; ++k) {
    const size_t b = static_cast<size_t>(4 * k);
    hex += QLatin1Char(HEXTable[8 * bits[b] + 4 * bits[b + 1] + 2 * bits[b + 2] + bits[b + 3]]);
  }
  emit HEXGenerated(hex);
}

void EnterAsTextDialog::onFinished() { emit numOfBytesChanged(static_cast<uint>(numOfBytesBox->value())); }
