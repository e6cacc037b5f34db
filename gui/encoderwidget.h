// The "Encoder" tab: input, output, payload and options of an embedding run.
#pragma once

#include <QWidget>

#include "encoderprocess.h"

class DoubleLineEdit;
class DoubleSlider;
class FileLineEdit;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class EncoderWidget : public QWidget {
  Q_OBJECT

 public:
  explicit EncoderWidget(QWidget* parent);
  ~EncoderWidget() override;

  // The Encode button, for the window to connect to its run slot.
  QPushButton* startButton() const { return encodeButton; }

 signals:
  void detailsShown(bool shown);
  void highCapacityChanged(bool HighCapacity);
  void watermarkLenghtChanged(uint Lenght);
  void densityChanged(double Density);
  void aggressivenessChanged(double Aggressiveness);

 public slots:
  void showDetails(bool show);
  void setHighCapacity(bool HighDensity);
  void changeDensity(double Density);
  void changeAggressiveness(double Aggressiveness);

 private slots:
  void toggleDetails();
  void inputFileBrowse();
  void outputFileBrowse();
  void cacheDirBrowse();
  void updateStatusLabel(EncoderProcess::EncoderStatus Status);
  void capitalizeWatermark(QString Watermark);
  void EnterAsText();
  void autosetOutputFileName(QString Filename);
  void setProcessCommandLine();

 private:
  void createInputFile(QBoxLayout* layout);
  void createOutputFile(QBoxLayout* layout);
  void createWatermark(QBoxLayout* layout);
  void createDetails(QBoxLayout* layout);
  void createDensitySlider(QBoxLayout* layout);
  void createAggressivenessSlider(QBoxLayout* layout);
  void createCacheDir(QBoxLayout* layout);
  void installWatermarkValidator(int digits);

  FileLineEdit* inputFileEdit;
  QPushButton* inputFileButton;
  FileLineEdit* outputFileEdit;
  QPushButton* outputFileButton;
  QLineEdit* watermarkEdit;
  QPushButton* enterAsTextButton;
  QCheckBox* highCapacityCheckBox;
  QPushButton* detailsButton;
  QWidget* detailsWidget;
  bool detailsVisible = false;
  DoubleSlider* densitySlider;
  DoubleLineEdit* densityEdit;
  DoubleSlider* aggressivenessSlider;
  DoubleLineEdit* aggressivenessEdit;
  QLineEdit* cacheDirEdit;
  QPushButton* cacheDirButton;
  QPushButton* encodeButton;
  QLabel* statusLabel;
  QTextEdit* commandLineEdit;
};
