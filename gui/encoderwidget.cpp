/*
 * Builds the encoding page, restores its fields from the settings and connects them to the global
 * pEncoderProcess. An edit travels from a control's signal to a driver setter, which rebuilds the
 * command line; readyToRun then comes back to refresh the status text and the run button. The
 * capacity mode also decides how many payload digits may be typed, and changes of shared options
 * are announced by signals for other pages. pEncoderProcess and pSettings must exist before the
 * constructor runs, and pSettings must still exist when the destructor saves the fields.
 */
#include "encoderwidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTextEdit>

#include "appglobals.h"
#include "doublelineedit.h"
#include "doubleslider.h"
#include "enterastextdialog.h"
#include "filelineedit.h"
#include "sharedoptions.h"
#include "tabcontrols.h"

namespace {
// Two hexadecimal digits encode one byte, so a 4-byte payload takes 8 digits.
const int kNormalDigits = 2 * kNormalPayloadBytes;
const int kHighCapacityDigits = 2 * kHighCapacityPayloadBytes;
}  // namespace

EncoderWidget::EncoderWidget(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* layout = new QVBoxLayout;
  createInputFile(layout);
  createOutputFile(layout);
  createWatermark(layout);
  createDetails(layout);
  layout->addStretch();

  addRunControls(layout, this, tr("Encode"), "encodeButton",
                 tr("Start processing (becomes active only when input, output filename and watermarking payload "
                    "are specified)."),
                 pEncoderProcess, encodeButton, statusLabel, commandLineEdit);
  // Connected before the window's run slot, so the box's text reaches the driver first.
  connect(encodeButton, &QPushButton::clicked, this, &EncoderWidget::setProcessCommandLine);
  connect(pEncoderProcess, &EncoderProcess::readyToRun, this, &EncoderWidget::updateStatusLabel);
  // The driver's signals during the restore came before the connection above, so the current
  // status is fetched once by hand.
  updateStatusLabel(pEncoderProcess->getStatus());
  setLayout(layout);

  // With complete fields this sends out the command line and the Ready status again; otherwise it
  // sends just the status naming the first gap.
  pEncoderProcess->createCommandLine();
}

// Saves the fields that are not stored on change; the capacity mode was already written by
// setHighCapacity. The edits can still be read, as child widgets are deleted after this body.
EncoderWidget::~EncoderWidget() {
  pSettings->beginGroup("Encoder");
  pSettings->setValue("InputFile", inputFileEdit->text());
  pSettings->setValue("OutputFile", outputFileEdit->text());
  pSettings->setValue("Watermark", watermarkEdit->text());
  pSettings->setValue("CacheDir", cacheDirEdit->text());
  pSettings->endGroup();
  pSettings->sync();
}

void EncoderWidget::createInputFile(QBoxLayout* layout) {
  inputFileEdit = new FileLineEdit(this, true);
  inputFileEdit->setObjectName("inputFileEdit");
  inputFileButton = addPathRow(
      layout, this, tr("Input audio file (wave PCM) - choose or drag and drop here") + ":", inputFileEdit,
      tr("Path to audio file to be watermarked. The file should be\nstandard wave (.wav) PCM file, with sampling "
         "rates between\n 8 and 192 KHz, and amplitude resolution of 8/16/24/32/64 bits."));
  connect(inputFileButton, &QPushButton::clicked, this, &EncoderWidget::inputFileBrowse);
  // Made before the restore below, so that a stored path reaches the driver as well.
  connect(inputFileEdit, &QLineEdit::textChanged, pEncoderProcess, &EncoderProcess::setInputFile);
  inputFileEdit->setText(readSettingString("Encoder/InputFile"));
  // Connected after the restore, so that a restored input proposes no output.
  connect(inputFileEdit, &FileLineEdit::fileNameDroped, this, &EncoderWidget::autosetOutputFileName);
}

void EncoderWidget::createOutputFile(QBoxLayout* layout) {
  outputFileEdit = new FileLineEdit(this, false);
  outputFileEdit->setObjectName("outputFileEdit");
  outputFileButton = addPathRow(layout, this, tr("Output audio file") + ":", outputFileEdit,
                                tr("Path to output (watermarked) file to be created."));
  connect(outputFileButton, &QPushButton::clicked, this, &EncoderWidget::outputFileBrowse);
  connect(outputFileEdit, &QLineEdit::textChanged, pEncoderProcess, &EncoderProcess::setOutputFile);
  // A restored output also keeps autosetOutputFileName from proposing one, since that fills only
  // an empty field.
  outputFileEdit->setText(readSettingString("Encoder/OutputFile"));
}

// Limits typing to between 1 and the given number of hexadecimal digits: for 4, "0aF3" is accepted
// and "0aF31" is not. Empty text counts as an unfinished entry, so the field can still be cleared.
void EncoderWidget::installWatermarkValidator(int digits) {
  // Null on the first call, which delete accepts. The cast is needed because validator() returns a
  // pointer to const.
  QValidator* old = const_cast<QValidator*>(watermarkEdit->validator());
  watermarkEdit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QRegularExpression::anchoredPattern(QString("[\\da-fA-F]{1,%1}").arg(digits))),
      watermarkEdit));
  // setValidator does not delete the previous validator, so each mode change would otherwise leave
  // one more child on the edit. Deleting it after the swap means the edit never points to a freed
  // object.
  delete old;
}

void EncoderWidget::createWatermark(QBoxLayout* layout) {
  QLabel* label = new QLabel(tr("Watermarking payload in hexadecimal form") + ":", this);
  watermarkEdit = new QLineEdit(this);
  watermarkEdit->setObjectName("watermarkEdit");
  installWatermarkValidator(kNormalDigits);
  label->setBuddy(watermarkEdit);
  // textEdited is emitted for user input but not for setText, so the slot can write back to the
  // same field without calling itself again.
  connect(watermarkEdit, &QLineEdit::textEdited, this, &EncoderWidget::capitalizeWatermark);
  connect(watermarkEdit, &QLineEdit::textChanged, pEncoderProcess, &EncoderProcess::setWatermark);
  // setText is not held back by the validator, so a payload longer than the normal limit survives
  // here until setHighCapacity applies the actual mode.
  watermarkEdit->setText(readSettingString("Encoder/Watermark"));
  const QString tip = tr("Watermarking payload to be embedded into the audio file\n(in hexadecimal form, i.e. "
                         "digits 0-9, letters A-F).");
  label->setToolTip(tip);
  watermarkEdit->setToolTip(tip);
  QLabel* prefix = new QLabel("<b>0x</b>", this);
  prefix->setTextFormat(Qt::RichText);
  enterAsTextButton = new QPushButton(tr("Enter as text"), this);
  enterAsTextButton->setObjectName("enterAsTextButton");
  enterAsTextButton->setMinimumWidth(150);
  enterAsTextButton->setToolTip(tr("Press here if you wish to use textual data as your watermarking payload.\nIn "
                                   "the dialog you can enter text and get it automatically converted into\n"
                                   "hexadecimal form of specified length."));
  connect(enterAsTextButton, &QPushButton::clicked, this, &EncoderWidget::EnterAsText);
  layout->addWidget(label);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(prefix);
  row->addWidget(watermarkEdit);
  row->addWidget(enterAsTextButton);
  layout->addLayout(row);
}

void EncoderWidget::createDetails(QBoxLayout* layout) {
  QBoxLayout* detailsLayout = addHighCapacityAndDetails(
      layout, this, "highCapacityCheckBox",
      tr("In 'high capacity' mode SNVL uses extended frequency range to embed watermarks\nthat results in 3 times "
         "higher watermarking data rate than in 'normal mode', but leads\nto somewhat reduced robustness."),
      highCapacityCheckBox, detailsButton, detailsWidget);
  // Linked signal to signal, so a change made by setHighCapacity is announced just like a click.
  connect(highCapacityCheckBox, &QCheckBox::toggled, this, &EncoderWidget::highCapacityChanged);
  connect(detailsButton, &QPushButton::clicked, this, &EncoderWidget::toggleDetails);
  createDensitySlider(detailsLayout);
  createAggressivenessSlider(detailsLayout);
  createCacheDir(detailsLayout);
}

void EncoderWidget::createDensitySlider(QBoxLayout* layout) {
  const QString tip =
      tr("Denser watermarking leads to higher watermarking data rate.\nFor a certain payload size this means "
         "embedding more copies of the watermark by decreasing\nthe block size associated with one watermarking "
         "payload symbol. The more copies of the payload\nare embedded, the higher is the statistical probability "
         "of successful watermark extraction from a signal\nof certain duration. Denser watermarking can be "
         "achieved by specifying lower values for the 'density'\nparameter. For example, -density=%1. The default "
         "value of density is %2.")
          .arg(fixedNumber(0.75, 2), fixedNumber(kDensityDefault, 1));
  addDensityControls(layout, detailsWidget, tip, densitySlider, densityEdit);
  connect(densityEdit, &DoubleLineEdit::valueChanged, this, &EncoderWidget::changeDensity);
  connect(densitySlider, &DoubleSlider::valueChanged, this, &EncoderWidget::changeDensity);
}

void EncoderWidget::createAggressivenessSlider(QBoxLayout* layout) {
  // The defaults quoted in this tip are formatted from the constants, so the text follows when
  // those change.
  const QString tip =
      tr("More aggressive watermarking allows larger time-shifts during embedding \nof the watermark thus "
         "increasing its robustness. More aggressive watermarking\ncan be achieved by specifying higher values for "
         "the 'aggressiveness'' parameter.\nFor example, -aggressiveness=%1. The default value of aggressiveness is "
         "%2 in\n'normal' operating mode which provides over-air transducing robust watermarking.\nIts default "
         "value in 'high capacity' mode is %3.")
          .arg(fixedNumber(1.875, 1), fixedNumber(kAggressivenessNormalDefault, 1),
               fixedNumber(kAggressivenessHighCapacityDefault, 1));
  addAggressivenessControls(layout, detailsWidget, tip, aggressivenessSlider, aggressivenessEdit);
  connect(aggressivenessEdit, &DoubleLineEdit::valueChanged, this, &EncoderWidget::changeAggressiveness);
  connect(aggressivenessSlider, &DoubleSlider::valueChanged, this, &EncoderWidget::changeAggressiveness);
}

void EncoderWidget::createCacheDir(QBoxLayout* layout) {
  cacheDirEdit = new QLineEdit(detailsWidget);
  cacheDirEdit->setObjectName("cacheDirEdit");
  cacheDirButton = addPathRow(layout, detailsWidget, tr("Cache directory") + ":", cacheDirEdit,
                              tr("Specify path to folder where intermediate encoder data can be stored for future "
                                 "re-use.\nThis feature significantly increases the watermarking speed for "
                                 "repetitive watermarking of the same files."));
  connect(cacheDirButton, &QPushButton::clicked, this, &EncoderWidget::cacheDirBrowse);
  connect(cacheDirEdit, &QLineEdit::textChanged, pEncoderProcess, &EncoderProcess::setCacheDir);
  // While this field is empty, the driver leaves the -cache_dir switch out of the command line.
  cacheDirEdit->setText(readSettingString("Encoder/CacheDir"));
}

// Sets the panel without emitting anything, which lets it serve as the receiving end when another
// page has toggled its own panel.
void EncoderWidget::showDetails(bool show) {
  detailsVisible = show;
  applyDetailsVisibility(detailsButton, detailsWidget, show);
}

void EncoderWidget::toggleDetails() {
  showDetails(!detailsVisible);
  emit detailsShown(detailsVisible);
}

// May run nested inside its own first step (the check box's round trip through the other tab);
// every step gives the same result when repeated.
void EncoderWidget::setHighCapacity(bool HighDensity) {
  highCapacityCheckBox->setChecked(HighDensity);
  if (HighDensity) {
    // A larger limit needs no change to the text, as whatever fitted before still fits.
    installWatermarkValidator(kHighCapacityDigits);
  } else {
    // The validator restricts typing but does not shorten text already present, so the payload is
    // cut first. The leading digits are kept, and textChanged passes the shorter payload to the
    // driver.
    watermarkEdit->setText(watermarkEdit->text().left(kNormalDigits));
    installWatermarkValidator(kNormalDigits);
  }
  const double aggressiveness = aggressivenessEdit->value();
  const double forMode = aggressivenessForMode(aggressiveness, HighDensity);
  // Goes through the slot instead of setting the edit alone, so that the slider and the driver are
  // handed the new value too.
  if (forMode != aggressiveness) changeAggressiveness(forMode);
  pEncoderProcess->setHighCapacity(HighDensity);
  // DecoderWidget writes the same key, which has no tab prefix because both pages share one mode.
  pSettings->setValue("HighCapacity", HighDensity);
}

// Emits only for a change made on this tab's own controls, so the tabs never call each other back.
void EncoderWidget::changeDensity(double Density) {
  if (applySharedOption(densitySlider, densityEdit, Density, pEncoderProcess, &ConsoleProcess::setDensity, "Density",
                        sender()))
    emit densityChanged(Density);
}

// Reached from the slider, from the edit and directly from setHighCapacity. In the direct case
// sender() is neither control, which is how a change of mode differs from one made by hand.
void EncoderWidget::changeAggressiveness(double Aggressiveness) {
  if (applySharedOption(aggressivenessSlider, aggressivenessEdit, Aggressiveness, pEncoderProcess,
                        &ConsoleProcess::setAggressiveness, "Aggressiveness", sender()))
    emit aggressivenessChanged(Aggressiveness);
}

void EncoderWidget::inputFileBrowse() {
  const QString name = QFileDialog::getOpenFileName(this, tr("Choose input audio file"), ".",
                                                    tr("Wave PCM") + " (*.wav)" + ";;" + tr("All files") + " (*)");
  // Cancelling leaves both the input and the output as they were.
  if (name.isEmpty()) return;
  inputFileEdit->setText(QDir::toNativeSeparators(name));
  // Called explicitly because textChanged leads only to the driver and would propose no output
  // name.
  autosetOutputFileName(name);
}

void EncoderWidget::outputFileBrowse() {
  // A save dialog accepts a file that does not exist yet and asks for confirmation before taking
  // an existing one.
  const QString name = QFileDialog::getSaveFileName(this, tr("Choose output audio file"), ".");
  if (!name.isEmpty()) outputFileEdit->setText(QDir::toNativeSeparators(name));
}

void EncoderWidget::cacheDirBrowse() {
  const QString name = QFileDialog::getExistingDirectory(this, tr("Choose cache directory"), QDir::tempPath(),
                                                         QFileDialog::ShowDirsOnly);
  if (!name.isEmpty()) cacheDirEdit->setText(QDir::toNativeSeparators(name));
}

void EncoderWidget::updateStatusLabel(EncoderProcess::EncoderStatus Status) {
  QString text;
  // With no default label, compilers can warn when a new status is added without a text; an
  // unlisted value would show an empty message.
  switch (Status) {
    case EncoderProcess::Ready: text = tr("Ready to start encoding by running") + ":"; break;
    case EncoderProcess::NoInputFile: text = tr("Please specify input file."); break;
    case EncoderProcess::NoOutputFile: text = tr("Please specify output file."); break;
    case EncoderProcess::NoWatermark: text = tr("Please specify watermarking payload."); break;
    case EncoderProcess::SameInputAndOutput: text = tr("Input and output files must not coincide."); break;
  }
  showRunStatus(text, Status == EncoderProcess::Ready, encodeButton, statusLabel, commandLineEdit);
}

// Changes only what is displayed; the driver converts to upper case itself, so "ab" and "AB" give
// the same command line.
void EncoderWidget::capitalizeWatermark(QString Watermark) { watermarkEdit->setText(Watermark.toUpper()); }

// The byte limit is fixed when the dialog opens, from the mode set at that moment. Generated
// digits go straight into the payload field, whose textChanged carries them to the driver, while
// the byte count is passed on as this page's own signal.
void EncoderWidget::EnterAsText() {
  EnterAsTextDialog* dialog = new EnterAsTextDialog(largestPayloadBytes(highCapacityCheckBox->isChecked()), this);
  connect(dialog, &EnterAsTextDialog::HEXGenerated, watermarkEdit, &QLineEdit::setText);
  connect(dialog, &EnterAsTextDialog::numOfBytesChanged, this, &EncoderWidget::watermarkLenghtChanged);
  // Blocks until the dialog closes, so its signals arrive during this call and it can be deleted
  // right afterwards.
  dialog->exec();
  delete dialog;
}

// Puts "-out" after the base name and keeps every suffix: "/music/song.take1.wav" gives
// "/music/song-out.take1.wav". The added text keeps the proposal different from the input, which
// the driver would refuse as SameInputAndOutput.
void EncoderWidget::autosetOutputFileName(QString Filename) {
  // A name already chosen or restored is never overwritten.
  if (!outputFileEdit->text().isEmpty()) return;
  const QFileInfo info(Filename);
  QString folder = info.path();
  // The path of a file in the root folder already ends in a slash, and a second one would give
  // "//".
  if (!folder.endsWith('/')) folder += '/';
  QString proposal = folder + info.baseName() + "-out";
  // A name without a suffix gets no trailing dot: "/music/song" becomes "/music/song-out".
  if (!info.completeSuffix().isEmpty()) proposal += "." + info.completeSuffix();
  // textChanged then passes the proposal to the driver, as if it had been typed.
  outputFileEdit->setText(QDir::toNativeSeparators(proposal));
}

// Takes the text as it stands at the click, so changes typed into the command box replace the
// generated line for this run.
void EncoderWidget::setProcessCommandLine() { pEncoderProcess->setCommandLine(commandLineEdit->toPlainText()); }
