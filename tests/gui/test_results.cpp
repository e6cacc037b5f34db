// Texts that need no window: the text readings of a payload, the exit-code messages and the
// result boxes built from a run's exit and its output log.
#include <QTest>

#include "mainwindow.h"
#include "runresults.h"
#include "texttranslationtables.h"

Q_DECLARE_METATYPE(QProcess::ExitStatus)
Q_DECLARE_METATYPE(QMessageBox::Icon)

class ResultTests : public QObject {
  Q_OBJECT

 private slots:
  void alphabets();
  void textReadings_data();
  void textReadings();
  void errorCodeMessages_data();
  void errorCodeMessages();
  void encodingResults_data();
  void encodingResults();
  void decodingResults_data();
  void decodingResults();
  void processErrors_data();
  void processErrors();
};

void ResultTests::alphabets() {
  QCOMPARE(TextTranslationTables[0].size(), 31);
  QCOMPARE(TextTranslationTables[1].size(), 63);
  QCOMPARE(TextTranslationTables[2].size(), 95);
  // Codes count from 1: code c is character c - 1 of the table.
  const QByteArray& six = TextTranslationTables[1];
  const QList<QPair<int, char>> sixBitCodes = {{1, ' '},  {2, '!'},  {16, '/'}, {17, '0'}, {27, ':'}, {30, '@'},
                                               {31, '['}, {32, '\\'}, {35, '_'}, {36, 'a'}, {62, '|'}, {63, '~'}};
  for (const auto& code : sixBitCodes) QCOMPARE(six[code.first - 1], code.second);
  for (char absent : QByteArray("<=>`{}AZ")) QVERIFY2(!six.contains(absent), &absent);
  QCOMPARE(TextTranslationTables[0][27], '.');
  QCOMPARE(TextTranslationTables[2][41 - 1], 'H');
}

void ResultTests::textReadings_data() {
  QTest::addColumn<QString>("hex");
  QTest::addColumn<QStringList>("readings");  // 5, 6 and 7 bits
  QTest::newRow("94A4") << "94A4" << QStringList({"hhh", "f3", "Hi"});
  QTest::newRow("FF, 7-bit code above 95") << "FF" << QStringList({"&", "~", ""});
  QTest::newRow("00") << "00" << QStringList({"", "", ""});
  QTest::newRow("no bytes") << "" << QStringList({"", "", ""});
  QTest::newRow("zero code in the middle") << "940148" << QStringList({"h d", "fe#", "Hi"});
  QTest::newRow("7-bit dropped after good characters") << "FE00FF" << QStringList({"&b@", "~ m~", ""});
  QTest::newRow("30 bytes, longest readings") << QString(60, 'F')
                                              << QStringList({QString(48, '&'), QString(40, '~'), ""});
}

void ResultTests::textReadings() {
  QFETCH(QString, hex);
  QFETCH(QStringList, readings);
  for (int table = 0; table < 3; ++table) QCOMPARE(MainWindow::decodeHEXToText(hex, table), readings[table]);
}

void ResultTests::errorCodeMessages_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("text");
  QTest::newRow("0") << 0 << "no errors.";
  QTest::newRow("1") << 1 << "could not allocate memory.";
  QTest::newRow("8") << 8
                     << "input wave should be sampled at 192000, 176400, 96000, 88200, 48000, 44100, 32000, 22050, "
                        "16000, 11025, 8000 Hz.";
  QTest::newRow("11 without the size sentence") << 11 << "specified watermark payload size is too long.";
  QTest::newRow("12 empty") << 12 << "";
  QTest::newRow("22") << 22 << "source and watermarked files cannot be the same.";
  QTest::newRow("23 empty") << 23 << "";
  QTest::newRow("25 without full stop")
      << 25 << "cannot operate with watermark payloads exceeding 30 bytes in 'normal' mode. Use 'high capacity' mode";
  QTest::newRow("27") << 27 << "input file should be standard RIFF wave PCM.";
  for (int unknown : {4, 26, 28, 29, 30, 100, 103, -1})
    QTest::newRow(qPrintable(QString("%1 unknown").arg(unknown))) << unknown << "Unknown error.";
}

void ResultTests::errorCodeMessages() {
  QFETCH(int, code);
  QFETCH(QString, text);
  QCOMPARE(MainWindow::TranslateErrorCode(code), text);
  QCOMPARE(MainWindow::TranslateErrorCode(code), text);  // the stored table answers again
}

void ResultTests::encodingResults_data() {
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QProcess::ExitStatus>("status");
  QTest::addColumn<QMessageBox::Icon>("icon");
  QTest::addColumn<QString>("text");
  const QString review = "\nPlease review the results in the output log.";
  QTest::newRow("success") << 0 << QProcess::NormalExit << QMessageBox::Information << "Encoding complete.";
  QTest::newRow("crash") << 0 << QProcess::CrashExit << QMessageBox::Critical << "Encoder has terminated abnormally.";
  QTest::newRow("code 12") << 12 << QProcess::NormalExit << QMessageBox::Warning << "Error occurred: " + review;
  QTest::newRow("code 25") << 25 << QProcess::NormalExit << QMessageBox::Warning
                           << "Error occurred: cannot operate with watermark payloads exceeding 30 bytes in 'normal' "
                              "mode. Use 'high capacity' mode" + review;
  QTest::newRow("code 28") << 28 << QProcess::NormalExit << QMessageBox::Warning
                           << "Error occurred: Unknown error." + review;
}

void ResultTests::encodingResults() {
  QFETCH(int, exitCode);
  QFETCH(QProcess::ExitStatus, status);
  QFETCH(QMessageBox::Icon, icon);
  QFETCH(QString, text);
  const RunResult result = encodingResult(exitCode, status);
  QCOMPARE(result.icon, icon);
  QCOMPARE(result.text, text);
}

void ResultTests::decodingResults_data() {
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QProcess::ExitStatus>("status");
  QTest::addColumn<QString>("log");
  QTest::addColumn<QMessageBox::Icon>("icon");
  QTest::addColumn<QString>("text");
  const QString start = "Processing.... please wait.\n";
  const QString found94A4 =
      "Decoding complete.\nThe watermark is 0x94A4.\n\nText interpretation (if relevant):\n"
      "5 bit text: hhh\n6 bit text: f3\n7 bit text: Hi";
  const QString notFound = "Decoding complete.\nNo watermark found.";
  const auto info = QMessageBox::Information;
  QTest::newRow("found") << 0 << QProcess::NormalExit << start + "Analysing...\nFound watermark: 0x94A4 (97%)" << info
                         << found94A4;
  QTest::newRow("empty lines after the result") << 0 << QProcess::NormalExit
                                                << start + "Found watermark: 0x94A4 (97%)\n\n\n" << info << found94A4;
  QTest::newRow("empty 7-bit reading keeps its label")
      << 0 << QProcess::NormalExit << start + "Found watermark: 0xFF (88%)" << info
      << "Decoding complete.\nThe watermark is 0xFF.\n\nText interpretation (if relevant):\n"
         "5 bit text: &\n6 bit text: ~\n7 bit text: ";
  QTest::newRow("none detected") << 0 << QProcess::NormalExit << start + "No watermark detected" << info << notFound;
  QTest::newRow("a timing line follows the result")
      << 0 << QProcess::NormalExit << start + "Found watermark: 0x94A4 (97%)\nTime: 1.2 s" << info << notFound;
  QTest::newRow("time-stamped slice result")
      << 0 << QProcess::NormalExit << start + "00:00:10 Found watermark: 0x94A4 (97%)" << info << notFound;
  QTest::newRow("lower-case digits are not the decoder's") << 0 << QProcess::NormalExit
                                                           << start + "Found watermark: 0xab (97%)" << info << notFound;
  QTest::newRow("only the start line") << 0 << QProcess::NormalExit << start << info << notFound;
  QTest::newRow("crash") << 0 << QProcess::CrashExit << start + "Found watermark: 0x94A4 (97%)"
                         << QMessageBox::Critical << "Decoder has terminated abnormally.";
  QTest::newRow("code 28") << 28 << QProcess::NormalExit << start << QMessageBox::Warning
                           << "Error occurred: Unknown error.\nPlease review the results in the output log.";
}

void ResultTests::decodingResults() {
  QFETCH(int, exitCode);
  QFETCH(QProcess::ExitStatus, status);
  QFETCH(QString, log);
  QFETCH(QMessageBox::Icon, icon);
  QFETCH(QString, text);
  const RunResult result = decodingResult(exitCode, status, log);
  QCOMPARE(result.icon, icon);
  QCOMPARE(result.text, text);
}

void ResultTests::processErrors_data() {
  QTest::addColumn<bool>("encoder");
  QTest::addColumn<QProcess::ProcessError>("error");
  QTest::addColumn<QString>("text");
  QTest::newRow("encoder missing")
      << true << QProcess::FailedToStart
      << "Either the SNVL encoder program is missing, or you may have insufficient permissions to invoke the "
         "program.\nThe encoder (snvl_enc_linux_x86 / snvl_enc_linux_x64) is expected in the same directory where "
         "the GUI tool is located.";
  QTest::newRow("decoder missing")
      << false << QProcess::FailedToStart
      << "Either the SNVL decoder program is missing, or you may have insufficient permissions to invoke the "
         "program.\nThe decoder (snvl_dec_linux_x86 / snvl_dec_linux_x64) is expected in the same directory where "
         "the GUI tool is located.";
  QTest::newRow("encoder crashed") << true << QProcess::Crashed << "The encoder process crashed.";
  QTest::newRow("decoder timed out") << false << QProcess::Timedout << "The decoder process took too long to start.";
  QTest::newRow("encoder unknown") << true << QProcess::UnknownError
                                   << "Could not start the encoder process due to an unknown error.";
  QTest::newRow("read error: no box") << true << QProcess::ReadError << "";
  QTest::newRow("write error: no box") << false << QProcess::WriteError << "";
}

void ResultTests::processErrors() {
  QFETCH(bool, encoder);
  QFETCH(QProcess::ProcessError, error);
  QFETCH(QString, text);
  QCOMPARE(processErrorText(encoder ? ConsoleProgram::Encoder : ConsoleProgram::Decoder, error), text);
}

QTEST_GUILESS_MAIN(ResultTests)
#include "test_results.moc"
