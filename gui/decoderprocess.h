// Driver of the decoder snvl_dec: its parameters, command line, status and runs.
#pragma once

#include "consoleprocess.h"
#include "sharedoptions.h"

class DecoderProcess : public ConsoleProcess {
  Q_OBJECT

 public:
  enum DecoderStatus { Ready = 0, NoWatermarkedFile = 1 };
  Q_ENUM(DecoderStatus)

  // Largest expected payload size in normal mode; four times as much in high-capacity mode.
  static const int MaxWatermarkLenght = kNormalPayloadBytes;
  // Matches the decoder's result line; the first capture is the payload.
  static const QString& getWatermarkRegExpString();

  explicit DecoderProcess(QObject* parent);
  ~DecoderProcess() override;

  void createCommandLine() override;
  void start();
  DecoderStatus getStatus() const { return status; }

  QString WatermarkedFile() const { return watermarkedFile; }
  QString FFmpegPath() const { return ffmpegPath; }
  int WatermarkLenght() const { return watermarkLenght; }

 signals:
  void readyToRun(DecoderProcess::DecoderStatus Ready);

 public slots:
  void setWatermarkedFile(QString FileName);
  void setWatermarkLenght(int WatermarkLenght);
  void setTimeStretch(double NewTimeStretch);
  void setFastScan(bool NewFastScan);
  void setFFmpegPath(QString Path);

 private:
  DecoderStatus status = NoWatermarkedFile;
  QString watermarkedFile;
  int watermarkLenght = 1;
  double timeStretch = 0.15;
  bool fastScan = false;
  QString ffmpegPath;
};
