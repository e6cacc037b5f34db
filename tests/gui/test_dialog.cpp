// The text-to-payload dialog: conversions, restored state, refused changes and its settings.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "appglobals.h"
#include "enterastextdialog.h"
#include "gui_test_support.h"
#include "mainwindow.h"
#include "texttranslationtables.h"

namespace {

// Checks the text-to-payload dialog by storing settings, constructing the dialog on them and then
// reading or operating its child widgets, which are looked up by object name. The pointers
// collected for this belong to the dialog and are valid only as long as it lives. A
// TestApplicationDir has to come first in each test, since the settings are written and read
// through the global pSettings. Signal spies are attached after construction, so they record
// changes made by the test and not the restoring of the state.
struct DialogParts {
  explicit DialogParts(EnterAsTextDialog& d)
      : text(d.findChild<QLineEdit*>("textEdit")),
        hex(d.findChild<QLineEdit*>("hexEdit")),
        bytes(d.findChild<QSpinBox*>("numOfBytesBox")),
        table(d.findChild<QComboBox*>("translationTableBox")) {}
  QLineEdit* text;
  QLineEdit* hex;
  QSpinBox* bytes;
  QComboBox* table;
};

// Must run before the dialog is constructed, because the dialog takes over the stored state at
// that point. The table is an index: 0, 1 and 2 stand for 5, 6 and 7 bits per character.
void storeDialogState(int bytes, int table, const QString& text) {
  pSettings->setValue("EnterAsText/NumOfBytes", bytes);
  pSettings->setValue("EnterAsText/TranslationTable", table);
  pSettings->setValue("EnterAsText/Text", text);
}

}  // namespace

class DialogTests : public QObject {
  Q_OBJECT

 private slots:
  void conversions_data();
  void conversions();
  void conversionsReadBackAsTheText();
  void defaultsAndRestoredByteCounts_data();
  void defaultsAndRestoredByteCounts();
  void typingIsConvertedAndLimited();
  void refusedChanges();
  void restoredTextThatDoesNotFit();
  void closingReportsByteCountAndStoresState();
  void symbolListShowsEveryCharacter();
};

void DialogTests::conversions_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("table");
  QTest::addColumn<int>("bytes");
  QTest::addColumn<QString>("hex");
  // Codes are packed without gaps, each with its lowest bit first, and the rest is filled with
  // zeros. 4608 is 01000 11000 00100 0 in binary: the codes 2, 3 and 4 for a, b and c, then one
  // spare bit.
  QTest::newRow("abc, 5 bits, 2 bytes") << "abc" << 0 << 2 << "4608";
  QTest::newRow("abc, 6 bits, 3 bytes") << "abc" << 1 << 3 << "269640";
  QTest::newRow("abc, 7 bits, 3 bytes") << "abc" << 2 << 3 << "438488";
  QTest::newRow("Hi, 7 bits, 2 bytes") << "Hi" << 2 << 2 << "94A4";
  QTest::newRow("empty text") << "" << 1 << 4 << "00000000";
  QTest::newRow("no bytes") << "" << 1 << 0 << "";
}

void DialogTests::conversions() {
  QFETCH(QString, text);
  QFETCH(int, table);
  QFETCH(int, bytes);
  QFETCH(QString, hex);
  TestApplicationDir dir;
  storeDialogState(bytes, table, text);
  EnterAsTextDialog dialog(30, nullptr);
  QCOMPARE(DialogParts(dialog).hex->text(), hex);
}

void DialogTests::conversionsReadBackAsTheText() {
  // The longest text of each alphabet that 30 bytes hold, cycling through all its characters,
  // reads back unchanged.
  TestApplicationDir dir;
  for (int table = 0; table < 3; ++table) {
    // 30 bytes are 240 bits, which gives 48, 40 and 34 characters for 5, 6 and 7 bits. The last
    // case leaves two bits unused, and these must not read back as a character.
    const int longest = 30 * 8 / (table + 5);
    QString text;
    for (int i = 0; i < longest; ++i) {
      const QByteArray& alphabet = TextTranslationTables[table];
      text += QLatin1Char(alphabet[(i * 7 + 1) % alphabet.size()]);
    }
    // The stored text is empty so that the setText below is a real change and yields exactly one
    // HEXGenerated.
    storeDialogState(30, table, "");
    EnterAsTextDialog dialog(30, nullptr);
    QSignalSpy generated(&dialog, &EnterAsTextDialog::HEXGenerated);
    DialogParts(dialog).text->setText(text);
    QCOMPARE(generated.count(), 1);
    const QString hex = generated.first().first().toString();
    QCOMPARE(hex.size(), 60);
    QCOMPARE(MainWindow::decodeHEXToText(hex, table), text);
  }
}

// A stored count is clamped to 0 and the largest count the caller allows, and the default of 4
// obeys the same upper limit. As -1 marks "not stored", the negative row uses -7.
void DialogTests::defaultsAndRestoredByteCounts_data() {
  QTest::addColumn<int>("stored");  // -1: not stored
  QTest::addColumn<int>("maxBytes");
  QTest::addColumn<int>("shown");
  QTest::newRow("default 4") << -1 << 30 << 4;
  QTest::newRow("default limited by the largest") << -1 << 3 << 3;
  QTest::newRow("40 above 30") << 40 << 30 << 30;
  QTest::newRow("110 within 120") << 110 << 120 << 110;
  QTest::newRow("negative") << -7 << 30 << 0;
}

void DialogTests::defaultsAndRestoredByteCounts() {
  QFETCH(int, stored);
  QFETCH(int, maxBytes);
  QFETCH(int, shown);
  TestApplicationDir dir;
  if (stored != -1) pSettings->setValue("EnterAsText/NumOfBytes", stored);
  EnterAsTextDialog dialog(maxBytes, nullptr);
  DialogParts parts(dialog);
  QCOMPARE(parts.bytes->value(), shown);
  QCOMPARE(parts.bytes->maximum(), maxBytes);
  // Two hex digits per byte, all zero because no text was stored.
  QCOMPARE(parts.hex->text(), QString(2 * shown, '0'));
  QCOMPARE(parts.table->currentIndex(), 1);
  QVERIFY(parts.text->text().isEmpty());
}

void DialogTests::typingIsConvertedAndLimited() {
  TestApplicationDir dir;
  storeDialogState(2, 0, "");
  EnterAsTextDialog dialog(30, nullptr);
  dialog.show();
  DialogParts parts(dialog);
  QSignalSpy generated(&dialog, &EnterAsTextDialog::HEXGenerated);
  // 2 bytes hold three 5-bit characters; capitals are not in the 5-bit alphabet.
  QTest::keyClicks(parts.text, "aBbcd");
  // Key presses pass through the validator of the field, which drops the B as unknown and the d as
  // a fourth character; setText would not be filtered that way.
  QCOMPARE(parts.text->text(), QString("abc"));
  QCOMPARE(parts.hex->text(), QString("4608"));
  QCOMPARE(generated.last().first().toString(), QString("4608"));
}

void DialogTests::refusedChanges() {
  TestApplicationDir dir;
  // Must exist before the first refused change: the message box is modal and would otherwise hold
  // up the setter that opened it.
  BoxCloser boxes;
  storeDialogState(4, 0, "abcdef");
  EnterAsTextDialog dialog(30, nullptr);
  DialogParts parts(dialog);
  QSignalSpy bytesChanged(&dialog, &EnterAsTextDialog::numOfBytesChanged);
  const QString hexBefore = parts.hex->text();

  // Six 5-bit characters need 4 bytes.
  parts.bytes->setValue(3);
  QCOMPARE(boxes.boxes.size(), 1);
  QCOMPARE(boxes.boxes[0].title, QString("Sonaveil GUI"));
  QCOMPARE(boxes.boxes[0].icon, QMessageBox::Warning);
  QCOMPARE(boxes.boxes[0].text, QString("Specified text string does not fit into 3 bytes or\ncan not be represented "
                                        "within the 5-bits translation table."));
  // A refused value is taken back in the box itself, and neither the signal nor the hex text may
  // show a trace of the attempt.
  QCOMPARE(parts.bytes->value(), 4);
  QCOMPARE(bytesChanged.count(), 0);
  QCOMPARE(parts.hex->text(), hexBefore);

  // 0 bytes only for an empty text.
  parts.bytes->setValue(0);
  QCOMPARE(boxes.boxes.size(), 2);
  QCOMPARE(parts.bytes->value(), 4);

  // A capital letter has no 5- or 6-bit code.
  parts.text->clear();
  // An empty text fits any table, so this switch goes through without a message.
  parts.table->setCurrentIndex(2);
  QCOMPARE(boxes.boxes.size(), 2);
  parts.text->setText("abcD");
  // Four characters of 5 bits would fit into the 4 bytes, so the capital D alone causes this
  // refusal.
  parts.table->setCurrentIndex(0);
  QCOMPARE(boxes.boxes.size(), 3);
  QVERIFY(boxes.boxes[2].text.contains("within the 5-bits translation table."));
  QCOMPARE(parts.table->currentIndex(), 2);

  parts.text->clear();
  parts.bytes->setValue(0);
  QCOMPARE(boxes.boxes.size(), 3);
  QCOMPARE(parts.bytes->value(), 0);
  // Just the accepted change to 0 is reported; the refused 3 and 0 above left no signal.
  QCOMPARE(bytesChanged.count(), 1);
  QCOMPARE(parts.hex->text(), QString());
}

void DialogTests::restoredTextThatDoesNotFit() {
  TestApplicationDir dir;
  storeDialogState(1, 0, "Abc");
  EnterAsTextDialog dialog(30, nullptr);
  DialogParts parts(dialog);
  QCOMPARE(parts.text->text(), QString("Abc"));
  // No validator is installed here, and the text that does not fit stays in the field as it was
  // stored.
  QVERIFY(parts.text->validator() == nullptr);
  // 'A' counts as code 0 and only the first 8 bits are kept: code 0, then 3 bits of code 3 (b).
  QCOMPARE(MainWindow::decodeHEXToText(parts.hex->text(), 0), QString());
  // 00000 for the A, followed by 110, the first three bits of 11000, which is code 3 with its
  // lowest bit first. Together they make 00000110, and the c is lost.
  QCOMPARE(parts.hex->text(), QString("06"));
}

void DialogTests::closingReportsByteCountAndStoresState() {
  TestApplicationDir dir;
  {
    EnterAsTextDialog dialog(30, nullptr);
    DialogParts parts(dialog);
    QSignalSpy bytesChanged(&dialog, &EnterAsTextDialog::numOfBytesChanged);
    parts.bytes->setValue(6);
    parts.table->setCurrentIndex(2);
    parts.text->setText("Hi!");
    QVERIFY(!QSettings(dir.settingsFile(), QSettings::IniFormat).childGroups().contains("EnterAsText"));
    dialog.reject();  // Escape
    // One signal comes from setting 6 and one from closing, which reports the current count again.
    QCOMPARE(bytesChanged.count(), 2);
    QCOMPARE(bytesChanged.last().first().toUInt(), 6u);
  }
  // Read after the inner block has destroyed the dialog, so this is what outlives it.
  QSettings stored(dir.settingsFile(), QSettings::IniFormat);
  QCOMPARE(stored.value("EnterAsText/Text").toString(), QString("Hi!"));
  QCOMPARE(stored.value("EnterAsText/NumOfBytes").toInt(), 6);
  QCOMPARE(stored.value("EnterAsText/TranslationTable").toInt(), 2);
}

void DialogTests::symbolListShowsEveryCharacter() {
  TestApplicationDir dir;
  storeDialogState(30, 0, "");
  EnterAsTextDialog dialog(30, nullptr);
  QLabel* symbols = dialog.findChild<QLabel*>("symbolsLabel");
  // Shown as plain text: markup characters of the 7-bit alphabet must not vanish into tags.
  QCOMPARE(symbols->textFormat(), Qt::PlainText);
  QVERIFY(symbols->font().bold());
  // The stored text is empty, so no switch of the table is refused and no message box interrupts
  // the loop.
  for (int table = 0; table < 3; ++table) {
    DialogParts(dialog).table->setCurrentIndex(table);
    QString expected = "<space>";
    for (char c : TextTranslationTables[table]) expected += QLatin1Char(c) + QString("  ");
    QCOMPARE(symbols->text(), expected);
  }
  // The loop ends on the 7-bit table, where these three characters are neighbours; a label that
  // guessed its format could take them for markup.
  QVERIFY(symbols->text().contains("<  =  >"));
}

QTEST_MAIN(DialogTests)
#include "test_dialog.moc"
