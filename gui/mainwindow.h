// The front-end's window: the Encoder and Decoder tabs, the output log, About, Help and Quit.
#pragma once

#include <QProcess>
#include <QWidget>

class DecoderWidget;
class EncoderWidget;
class QPlainTextEdit;
class QPushButton;
struct RunResult;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent);
  ~MainWindow() override;

  // The front-end's wording of a console program's exit code.
  static QString TranslateErrorCode(int code);
  // The text that a payload given in hex digits reads as under alphabet table (0, 1 or 2).
  static QString decodeHEXToText(const QString& hex, int table);

 public slots:
  void about();
  void help();
  void saveShowDetails(bool show);

 private slots:
  void encode();
  void onEncodingFinished(int exitCode, QProcess::ExitStatus exitStatus);
  void onEncoderError(QProcess::ProcessError error);
  void decode();
  void onDecodingFinished(int exitCode, QProcess::ExitStatus exitStatus);
  void onDecoderError(QProcess::ProcessError error);

 private:
  void initHighCapacity();
  void initDensity();
  void initAggressiveness();
  void initDetails();
  void moveWindow();
  void startRun();
  void enableTabs();
  void showResult(const RunResult& result);
  void showProcessError(const QString& text);

  EncoderWidget* encoderWidget;
  DecoderWidget* decoderWidget;
  QPlainTextEdit* outputLog;
  QPushButton* aboutButton;
  QPushButton* helpButton;
  QPushButton* quitButton;
};
