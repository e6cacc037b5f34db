/*
 * Turns the outcome of an encoder or decoder run into the text and icon of a message box. A run
 * that has ended goes through encodingResult or decodingResult, which prepare the success text and
 * let finishedResult choose between crash, error code and success. For the decoder, foundText
 * builds the success text by reading the payload out of the log. Exit codes get their wording from
 * kErrorCodeTexts by way of MainWindow::TranslateErrorCode, while processErrorText words a
 * QProcess error separately. Texts are looked up in the translation context MainWindow, so the
 * translator has to be installed before the first call.
 */
#include "runresults.h"

#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include "decoderprocess.h"
#include "incl_error_codes.h"
#include "mainwindow.h"

namespace {

// Gives the free functions here the same translation context as the window's own tr. Inside
// MainWindow::TranslateErrorCode the plain name tr finds the class's member instead, which looks
// in the same context.
QString tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// crashText is an untranslated literal that is looked up here, while successText arrives
// translated and complete. It has therefore been built even when the run failed, and is then
// dropped.
RunResult finishedResult(int exitCode, QProcess::ExitStatus exitStatus, const char* crashText,
                         const QString& successText) {
  // The crash test has to come first: after a crash the exit code of a QProcess means nothing, and
  // one equal to kNormalEnd would read as success.
  if (exitStatus == QProcess::CrashExit) return {QMessageBox::Critical, tr(crashText)};
  if (exitCode != kNormalEnd)
    return {QMessageBox::Warning, tr("Error occurred") + ": " + MainWindow::TranslateErrorCode(exitCode) +
                                      tr("\nPlease review the results in the output log.")};
  return {QMessageBox::Information, successText};
}

// Builds the text for a successful decoder run. An empty log, or a last line that does not match
// the pattern, gives the text for no watermark, so the result line must not be followed by other
// output.
QString foundText(const QString& log) {
  // A log that ends in a newline leaves an empty last element: two lines, each with its newline,
  // split into three elements. The loop drops such elements, and the test after it covers a log
  // that had nothing else.
  QStringList lines = log.split('\n');
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  const QString resultLine = lines.isEmpty() ? QString() : lines.last();
  QString text = tr("Decoding complete.") + "\n";
  const QRegularExpressionMatch match =
      QRegularExpression(DecoderProcess::getWatermarkRegExpString()).match(resultLine);
  if (!match.hasMatch()) return text + tr("No watermark found.");
  // The pattern's first group must hold the bare hex digits, because they are shown behind 0x and
  // passed to decodeHEXToText.
  const QString hex = match.captured(1);
  text += tr("The watermark is 0x%1.").arg(hex);
  text += "\n\n" + tr("Text interpretation (if relevant)") + ":";
  // The order follows the table numbers: table 0 reads 5 bits per character, table 1 reads 6 and
  // table 2 reads 7. The macro just marks the literals for translation; tr fetches the translated
  // text in the loop.
  const char* labels[3] = {QT_TRANSLATE_NOOP("MainWindow", "5 bit text"), QT_TRANSLATE_NOOP("MainWindow", "6 bit text"),
                           QT_TRANSLATE_NOOP("MainWindow", "7 bit text")};
  // A payload need not be text, so a reading that does not fit its alphabet comes back empty and
  // leaves its label with nothing behind it.
  for (int table = 0; table < 3; ++table)
    text += "\n" + tr(labels[table]) + ": " + MainWindow::decodeHEXToText(hex, table);
  return text;
}

// The front-end's own wording of the exit codes. Codes without a row (kBadSliceParameter,
// kSliceTooShort, kTemporaryFileExists and the unexpected errors) read "Unknown error."; the
// console program's own message is in the output log, which the result box points to.
struct ErrorCodeText {
  ErrorCode code;
  const char* text;  // null: an empty text
};

// Rows are found by code, so their order does not matter, but a code listed twice would keep the
// later text. The literals stay untranslated because this static array is set up before a
// translator can be installed.
const ErrorCodeText kErrorCodeTexts[] = {
    {kNormalEnd, QT_TRANSLATE_NOOP("MainWindow", "no errors.")},
    {kOutOfMemory, QT_TRANSLATE_NOOP("MainWindow", "could not allocate memory.")},
    {kInputUnreadable, QT_TRANSLATE_NOOP("MainWindow", "input file cannot be read or does not exist.")},
    {kUnrecognizedParameter, QT_TRANSLATE_NOOP("MainWindow",
                                               "unrecognized command line parameter; run the program without "
                                               "parameters for the exact syntax.")},
    {kConversionFailed, QT_TRANSLATE_NOOP("MainWindow",
                                          "input file conversion error: could not run FFmpeg, or the file cannot be "
                                          "converted into wave, or error occurred during the file conversion.")},
    {kConvertedFileUnreadable, QT_TRANSLATE_NOOP("MainWindow", "could not read converted file (created by FFmpeg).")},
    {kAudioTooShort, QT_TRANSLATE_NOOP("MainWindow", "input audio file is too short.")},
    {kUnsupportedSampleRate, QT_TRANSLATE_NOOP("MainWindow",
                                               "input wave should be sampled at 192000, 176400, 96000, 88200, 48000, "
                                               "44100, 32000, 22050, 16000, 11025, 8000 Hz.")},
    {kTooFewCopies, QT_TRANSLATE_NOOP("MainWindow",
                                      "the audio stream is too short: less than 5 copies of the watermark fit into.")},
    {kOutputNotWritten, QT_TRANSLATE_NOOP("MainWindow", "could not write the output file.")},
    {kPayloadTooLong, QT_TRANSLATE_NOOP("MainWindow", "specified watermark payload size is too long.")},
    {kUnusedCode12, nullptr},
    {kHighCapacityRateTooLowToDecode, QT_TRANSLATE_NOOP("MainWindow",
                                                        "cannot extract watermark from audio stream with sampling "
                                                        "rate lower than 16 KHz in 'high capacity' mode.")},
    {kHighCapacityRateTooLowToEmbed, QT_TRANSLATE_NOOP("MainWindow",
                                                       "cannot embed watermark into audio stream with sampling rate "
                                                       "lower than 16 KHz in 'high capacity' mode.")},
    {kPayloadSizeMissing, QT_TRANSLATE_NOOP("MainWindow", "expected payload size should be specified in bytes.")},
    {kPayloadSizeOutOfRange, QT_TRANSLATE_NOOP("MainWindow", "specified payload size exceeds supported range.")},
    {kTimeStretchOutOfRange,
     QT_TRANSLATE_NOOP("MainWindow", "specified time stretching factor value is not supported.")},
    {kAggressivenessOutOfRange, QT_TRANSLATE_NOOP("MainWindow", "specified aggressiveness value is not supported.")},
    {kDensityOutOfRange, QT_TRANSLATE_NOOP("MainWindow", "specified density value is not supported.")},
    {kEmptyTemporaryFileName,
     QT_TRANSLATE_NOOP("MainWindow", "name of temporary audio file for FFmpeg cannot be empty.")},
    {kInvalidHexPayload, QT_TRANSLATE_NOOP("MainWindow", "specified hexadecimal watermark payload is invalid.")},
    {kSameSourceAndTarget, QT_TRANSLATE_NOOP("MainWindow", "source and watermarked files cannot be the same.")},
    {kUnusedCode23, nullptr},
    {kPayloadNotWholeBytes, QT_TRANSLATE_NOOP("MainWindow",
                                              "watermark payload should be specified; should be of integer number of "
                                              "bytes.")},
    {kPayloadTooLongForNormalMode, QT_TRANSLATE_NOOP("MainWindow",
                                                     "cannot operate with watermark payloads exceeding 30 bytes in "
                                                     "'normal' mode. Use 'high capacity' mode")},
    {kNotStandardWave, QT_TRANSLATE_NOOP("MainWindow", "input file should be standard RIFF wave PCM.")},
};

}  // namespace

// Looks code up in a map that the first call fills from kErrorCodeTexts. The texts are translated
// at that moment, so a translator installed later does not change them.
QString MainWindow::TranslateErrorCode(int code) {
  static QMap<int, QString> Messages;
  static bool MessagesInitialized = false;
  if (!MessagesInitialized) {
    // A null text is stored as an empty string instead of being left out, so kUnusedCode12 and
    // kUnusedCode23 give an empty text and not the one for unknown errors.
    for (const ErrorCodeText& row : kErrorCodeTexts) Messages.insert(row.code, row.text ? tr(row.text) : QString());
    MessagesInitialized = true;
  }
  // constFind tells a missing code from a row with an empty text; QMap::value with its default
  // would return an empty string for both.
  const auto found = Messages.constFind(code);
  return found != Messages.constEnd() ? found.value() : tr("Unknown error.");
}

RunResult encodingResult(int exitCode, QProcess::ExitStatus exitStatus) {
  return finishedResult(exitCode, exitStatus, "Encoder has terminated abnormally.", tr("Encoding complete."));
}

// foundText runs before the exit status is looked at, so it has to cope with whatever log there
// is, including the partial or empty one of a crashed decoder.
RunResult decodingResult(int exitCode, QProcess::ExitStatus exitStatus, const QString& log) {
  return finishedResult(exitCode, exitStatus, "Decoder has terminated abnormally.", foundText(log));
}

QString processErrorText(ConsoleProgram program, QProcess::ProcessError error) {
  const bool encoder = program == ConsoleProgram::Encoder;
  switch (error) {
    // QProcess does not emit finished for a program that failed to start, so no exit code follows
    // this error. The expected program names depend on the platform, hence the two branches.
    case QProcess::FailedToStart:
#ifdef Q_OS_WIN
      return encoder ? tr("Either the SNVL encoder program is missing, or you may have insufficient permissions to "
                          "invoke the program.\nThe encoder (snvl_enc.exe / snvl_enc_x64.exe) is expected in the "
                          "same directory where the GUI tool is located.")
                     : tr("Either the SNVL decoder program is missing, or you may have insufficient permissions to "
                          "invoke the program.\nThe decoder (snvl_dec.exe / snvl_dec_x64.exe) is expected in the "
                          "same directory where the GUI tool is located.");
#else
      return encoder ? tr("Either the SNVL encoder program is missing, or you may have insufficient permissions to "
                          "invoke the program.\nThe encoder (snvl_enc_linux_x86 / snvl_enc_linux_x64) is expected "
                          "in the same directory where the GUI tool is located.")
                     : tr("Either the SNVL decoder program is missing, or you may have insufficient permissions to "
                          "invoke the program.\nThe decoder (snvl_dec_linux_x86 / snvl_dec_linux_x64) is expected "
                          "in the same directory where the GUI tool is located.");
#endif
    // QProcess also reports a crash through finished with CrashExit, which finishedResult words on
    // its own.
    case QProcess::Crashed:
      return encoder ? tr("The encoder process crashed.") : tr("The decoder process crashed.");
    case QProcess::Timedout:
      return encoder ? tr("The encoder process took too long to start.")
                     : tr("The decoder process took too long to start.");
    // A read or write error does not by itself mean that the child has ended; its end is reported
    // through finished.
    case QProcess::ReadError:
    case QProcess::WriteError:
      return QString();
    case QProcess::UnknownError:
    default:
      return encoder ? tr("Could not start the encoder process due to an unknown error.")
                     : tr("Could not start the decoder process due to an unknown error.");
  }
}
