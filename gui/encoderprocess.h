// Driver of the embedder snvl_enc: its parameters, command line, status and runs.
#pragma once

#include "consoleprocess.h"

class EncoderProcess : public ConsoleProcess {
  Q_OBJECT

 public:
  enum EncoderStatus { Ready = 0, NoInputFile = 1, NoOutputFile = 2, NoWatermark = 3, SameInputAndOutput = 4 };
  Q_ENUM(EncoderStatus)

  explicit EncoderProcess(QObject* parent);
  ~EncoderProcess() override;

  void createCommandLine() override;
  // Runs the command line when it is complete; does nothing otherwise.
  void start();
  EncoderStatus getStatus() const { return status; }

  QString InputFile() const { return inputFile; }
  QString OutputFile() const { return outputFile; }
  QString Watermark() const { return watermark; }
  QString CacheDir() const { return cacheDir; }

 signals:
  void readyToRun(EncoderProcess::EncoderStatus Ready);

 public slots:
  void setInputFile(QString FileName);
  void setOutputFile(QString FileName);
  void setWatermark(QString NewWatermark);
  void setCacheDir(QString NewCacheDir);

 private:
  void stopWith(EncoderStatus newStatus);

  EncoderStatus status = NoInputFile;
  QString inputFile;
  QString outputFile;
  QString watermark;
  QString cacheDir;
};
