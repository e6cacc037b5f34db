/*
 * Gathers the embedder's parameters and rebuilds the command line and status after every setter
 * call. Listeners learn the outcome through readyToRun, and start() runs the line only in the
 * Ready state.
 */
#include "encoderprocess.h"

#include "appglobals.h"

EncoderProcess::EncoderProcess(QObject* parent)
    : ConsoleProcess("/" SNVL_ENC_NAME_64, "/" SNVL_ENC_NAME_32, parent) {
  setInputFile(QString());
  setOutputFile(QString());
  setWatermark(QString());
  setCacheDir(QString());
}

EncoderProcess::~EncoderProcess() {
  // Clears the global only if it still points to this object, so another driver stays registered.
  if (pEncoderProcess == this) pEncoderProcess = nullptr;
}

void EncoderProcess::setInputFile(QString FileName) {
  inputFile = FileName;
  createCommandLine();
}

void EncoderProcess::setOutputFile(QString FileName) {
  outputFile = FileName;
  createCommandLine();
}

void EncoderProcess::setWatermark(QString NewWatermark) {
  watermark = NewWatermark.toUpper();
  createCommandLine();
}

void EncoderProcess::setCacheDir(QString NewCacheDir) {
  cacheDir = NewCacheDir;
  createCommandLine();
}

void EncoderProcess::stopWith(EncoderStatus newStatus) {
  status = newStatus;
  emit readyToRun(status);
}

// Appends arguments in order and stops at the first gap: with an input but no output, the status
// is NoOutputFile and commandLine holds just the program and the input. newCommandLine is emitted
// for a complete line only. An odd digit count is padded, so "ABC" becomes 0x0ABC.
void EncoderProcess::createCommandLine() {
  commandLine = quoteArgument(program);
  if (inputFile.isEmpty()) return stopWith(NoInputFile);
  commandLine += ' ' + quoteArgument(inputFile);
  if (outputFile.isEmpty()) return stopWith(NoOutputFile);
  commandLine += ' ' + quoteArgument(outputFile);
  if (outputFile == inputFile) return stopWith(SameInputAndOutput);
  if (watermark.isEmpty()) return stopWith(NoWatermark);
  // The embedder takes whole bytes only.
  commandLine += " 0x" + QString(watermark.size() % 2 ? "0" : "") + watermark;
  commandLine += modeSwitches();
  if (!cacheDir.isEmpty()) commandLine += ' ' + quoteArgument("-cache_dir=" + cacheDir);
  commandLine += " -nosplash";
  emit newCommandLine(commandLine);
  status = Ready;
  emit readyToRun(status);
}

void EncoderProcess::start() {
  if (status == Ready) startCommandLine();
}
