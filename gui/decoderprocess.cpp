/*
 * Turns the decoder's settings into a command line and runs it. Each setter ends in
 * createCommandLine, which updates status and emits readyToRun; start does nothing unless status
 * is Ready, which takes a non-empty watermarked file.
 */
#include "decoderprocess.h"

#include <cmath>

#include "appglobals.h"
#include "sharedoptions.h"

DecoderProcess::DecoderProcess(QObject* parent)
    : ConsoleProcess("/" SNVL_DEC_NAME_64, "/" SNVL_DEC_NAME_32, parent) {
  // Both calls rebuild the line, so status is set before start can be called.
  setWatermarkedFile(QString());
  setWatermarkLenght(1);
}

DecoderProcess::~DecoderProcess() {
  // Another decoder registered in the meantime stays registered.
  if (pDecoderProcess == this) pDecoderProcess = nullptr;
}

const QString& DecoderProcess::getWatermarkRegExpString() {
  static const QString pattern("^Found watermark: 0x([0-9A-F]+)");
  return pattern;
}

void DecoderProcess::setWatermarkedFile(QString FileName) {
  watermarkedFile = FileName;
  createCommandLine();
}

void DecoderProcess::setWatermarkLenght(int WatermarkLenght) {
  // The upper bound follows the mode at the time of the call, so setHighCapacity has to come
  // first.
  if (WatermarkLenght >= 1 && WatermarkLenght <= largestPayloadBytes(highCapacity)) watermarkLenght = WatermarkLenght;
  createCommandLine();
}

void DecoderProcess::setTimeStretch(double NewTimeStretch) {
  if (NewTimeStretch >= 0 && NewTimeStretch <= 50) timeStretch = NewTimeStretch;
  // Keeps tiny remainders from reaching the command line in exponent form, such as 1e-11.
  if (timeStretch < 1e-10) timeStretch = 0;
  createCommandLine();
}

void DecoderProcess::setFastScan(bool NewFastScan) {
  fastScan = NewFastScan;
  createCommandLine();
}

void DecoderProcess::setFFmpegPath(QString Path) {
  ffmpegPath = Path;
  createCommandLine();
}

void DecoderProcess::createCommandLine() {
  commandLine = quoteArgument(program);
  if (watermarkedFile.isEmpty()) {
    status = NoWatermarkedFile;
    // newCommandLine is not emitted on this path, and commandLine holds the program alone.
    emit readyToRun(status);
    return;
  }
  commandLine += ' ' + quoteArgument(watermarkedFile);
  commandLine += QString(" %1").arg(watermarkLenght);
  commandLine += modeSwitches();
  // 0.15 is left out as the default, while 0 is passed on as -time_stretch=0.
  if (std::fabs(timeStretch - 0.15) > 1e-10) commandLine += " -time_stretch=" + formatNumber(timeStretch);
  if (fastScan) commandLine += " -fast_scan";
  // Switch and path are quoted together, so a path with spaces stays one argument.
  if (!ffmpegPath.isEmpty()) commandLine += ' ' + quoteArgument("-ffmpeg_path=" + ffmpegPath);
  commandLine += " -nosplash";
  emit newCommandLine(commandLine);
  status = Ready;
  emit readyToRun(status);
}

void DecoderProcess::start() {
  if (status == Ready) startCommandLine();
}
