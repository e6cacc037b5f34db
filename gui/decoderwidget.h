// The "Decoder" tab: the file to examine, the expected payload size and the decoding options.
#pragma once

#include <QWidget>

#include "decoderprocess.h"

class DoubleLineEdit;
class DoubleSlider;
class FileLineEdit;
class QBoxLayout;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

// The child pointers have no initial value and are set while the constructor builds the page, so
// no slot may use them earlier. The widgets belong to their Qt parents, and the destructor deletes
// none of them.
class DecoderWidget : public QWidget {
  Q_OBJECT

 public:
  explicit DecoderWidget(QWidget* parent);
  ~DecoderWidget() override;

  // The Decode button, for the window to connect to its run slot.
  QPushButton* startButton() const { return decodeButton; }

  // True when the FFmpeg field is empty or names an existing executable file.
  bool checkFFmpegPath();

 signals:
  // Emitted for a click on the details button, not by showDetails.
  void detailsShown(bool shown);
  // Relayed from the check box's toggled signal, so it also fires when setHighCapacity changes the
  // box.
  void highCapacityChanged(bool HighCapacity);
  void densityChanged(double Density);
  void aggressivenessChanged(double Aggressiveness);

 public slots:
  void showDetails(bool show);
  void setHighCapacity(bool HighCapacity);
  // Sizes above the current mode's limit are lowered to it, and 0 becomes 1.
  void changeWatermarkLenght(uint Lenght);
  void changeDensity(double Density);
  void changeAggressiveness(double Aggressiveness);
  void changeTimeStretch(double TimeStretch);
  void toggleFastScan(bool FastScan);

 private slots:
  void toggleDetails();
  void watermarkedFileBrowse();
  void FFmpegPathBrowse();
  void updateStatusLabel(DecoderProcess::DecoderStatus Status);
  void setProcessCommandLine();

 private:
  void createWatermarkedFile(QBoxLayout* layout);
  void createWatermarkLenght(QBoxLayout* layout);
  void createDetails(QBoxLayout* layout);
  void createDensitySlider(QBoxLayout* layout);
  void createAggressivenessSlider(QBoxLayout* layout);
  void createTimeStretchAndFastScan(QBoxLayout* layout);
  void createFFmpegPath(QBoxLayout* layout);

  FileLineEdit* watermarkedFileEdit;
  QPushButton* watermarkedFileButton;
  QSpinBox* watermarkLenghtBox;
  QCheckBox* highCapacityBox;
  QPushButton* detailsButton;
  QWidget* detailsWidget;
  // Kept separately because isVisible() is false for a panel whose tab is hidden, whatever state
  // was chosen.
  bool detailsVisible = false;
  DoubleSlider* densitySlider;
  DoubleLineEdit* densityEdit;
  DoubleSlider* aggressivenessSlider;
  DoubleLineEdit* aggressivenessEdit;
  QDoubleSpinBox* timeStretchBox;
  QCheckBox* fastScanBox;
  QLineEdit* FFmpegPathEdit;
  QPushButton* FFmpegPathButton;
  QPushButton* decodeButton;
  QLabel* statusLabel;
  QTextEdit* commandLineEdit;
};
