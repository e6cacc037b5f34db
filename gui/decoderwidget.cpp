/*
 * Builds the decoding page, restores its fields from the settings and hands their values to the
 * global pDecoderProcess, which turns them into a command line. Control changes travel to the
 * driver through signals, and its readyToRun signal comes back to updateStatusLabel, which
 * refreshes the run controls. Keys under "Decoder" belong to this page; the capacity mode is
 * stored without that prefix and, like density and aggressiveness, is announced by a signal so
 * that another page can follow. pDecoderProcess and pSettings must exist before the constructor
 * runs, and pSettings must still exist in the destructor.
 */
#include "decoderwidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>

#include "appglobals.h"
#include "doublelineedit.h"
#include "doubleslider.h"
#include "filelineedit.h"
#include "sharedoptions.h"
#include "tabcontrols.h"

namespace {
// Names an executable beside the application: an applicationDir of "/opt/app" gives
// "/opt/app/ffmpeg". Nothing here tests that the file exists; checkFFmpegPath does that for the
// field's text.
QString defaultFFmpegPath() {
#ifdef Q_OS_WIN
  return QDir::toNativeSeparators(applicationDir + "/ffmpeg.exe");
#else
  return QDir::toNativeSeparators(applicationDir + "/ffmpeg");
#endif
}
}  // namespace

// The rows come first because they assign the child pointers and push restored values into the
// driver. The readyToRun connection has to wait until the run controls exist, since its slot uses
// the button, the label and the command box.
DecoderWidget::DecoderWidget(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* layout = new QVBoxLayout;
  createWatermarkedFile(layout);
  createWatermarkLenght(layout);
  createDetails(layout);
  layout->addStretch();

  addRunControls(layout, this, tr("Decode"), "decodeButton",
                 tr("Start processing (becomes active only when watermarked filename and watermarking payload "
                    "size are specified)."),
                 pDecoderProcess, decodeButton, statusLabel, commandLineEdit);
  // Connected before the window's run slot, so the box's text reaches the driver first.
  connect(decodeButton, &QPushButton::clicked, this, &DecoderWidget::setProcessCommandLine);
  connect(pDecoderProcess, &DecoderProcess::readyToRun, this, &DecoderWidget::updateStatusLabel);
  // Covers status changes that happened during the restore, before the connection above was made.
  updateStatusLabel(pDecoderProcess->getStatus());

  // Rebuilds the line from the restored values now that the page is listening to the driver.
  pDecoderProcess->createCommandLine();
  setLayout(layout);
}

// The child controls are still alive here, as QObject deletes children only after this body. The
// paths and the payload size are saved at this point alone, whereas time stretch and fast scan
// were already stored on each change.
DecoderWidget::~DecoderWidget() {
  pSettings->beginGroup("Decoder");
  pSettings->setValue("WatermarkedFile", watermarkedFileEdit->text());
  pSettings->setValue("WatermarkLenght", watermarkLenghtBox->value());
  pSettings->setValue("FFmpegPath", FFmpegPathEdit->text());
  pSettings->setValue("TimeStretch", timeStretchBox->value());
  pSettings->setValue("FastScan", fastScanBox->isChecked());
  // Without this, later keys written through the shared pSettings would land under "Decoder/".
  pSettings->endGroup();
  pSettings->sync();
}

void DecoderWidget::createWatermarkedFile(QBoxLayout* layout) {
  watermarkedFileEdit = new FileLineEdit(this, true);
  watermarkedFileEdit->setObjectName("watermarkedFileEdit");
  watermarkedFileButton = addPathRow(layout, this, tr("Watermarked audio file - choose or drag and drop here") + ":",
                                     watermarkedFileEdit, tr("Path to audio file to extract watermark from."));
  connect(watermarkedFileButton, &QPushButton::clicked, this, &DecoderWidget::watermarkedFileBrowse);
  // Connected before the restore below, so a stored path reaches the driver too. An empty one
  // emits no textChanged, and the driver's own path starts empty as well.
  connect(watermarkedFileEdit, &QLineEdit::textChanged, pDecoderProcess, &DecoderProcess::setWatermarkedFile);
  watermarkedFileEdit->setText(readSettingString("Decoder/WatermarkedFile"));
}

void DecoderWidget::createWatermarkLenght(QBoxLayout* layout) {
  watermarkLenghtBox = new QSpinBox(this);
  watermarkLenghtBox->setObjectName("watermarkLenghtBox");
  watermarkLenghtBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  // The normal-mode limit applies until setHighCapacity sets the range for the actual mode.
  watermarkLenghtBox->setRange(1, DecoderProcess::MaxWatermarkLenght);
  QLabel* label = new QLabel(tr("Expected watermarking payload size (bytes):"), this);
  label->setBuddy(watermarkLenghtBox);
  // A restored size of 1 emits nothing, because the range has already moved the box to 1; the
  // driver's size starts at 1 too, so both still agree.
  connect(watermarkLenghtBox, qOverload<int>(&QSpinBox::valueChanged), pDecoderProcess,
          &DecoderProcess::setWatermarkLenght);
  watermarkLenghtBox->setValue(readSettingInt("Decoder/WatermarkLenght", 4));
  const QString tip = tr("Expected watermarking payload size in bytes.");
  watermarkLenghtBox->setToolTip(tip);
  label->setToolTip(tip);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(watermarkLenghtBox);
  row->addStretch();
  layout->addLayout(row);
}

void DecoderWidget::createDetails(QBoxLayout* layout) {
  // The helper assigns the three member pointers passed last and returns the layout for the detail
  // rows, so it must run before the connections and calls below.
  QBoxLayout* detailsLayout = addHighCapacityAndDetails(layout, this, "highCapacityBox", QString(), highCapacityBox,
                                                        detailsButton, detailsWidget);
  connect(highCapacityBox, &QCheckBox::toggled, this, &DecoderWidget::highCapacityChanged);
  connect(detailsButton, &QPushButton::clicked, this, &DecoderWidget::toggleDetails);
  createDensitySlider(detailsLayout);
  createAggressivenessSlider(detailsLayout);
  createTimeStretchAndFastScan(detailsLayout);
  createFFmpegPath(detailsLayout);
}

void DecoderWidget::createDensitySlider(QBoxLayout* layout) {
  const QString tip = tr("Watermarking density setting that has been used for watermarking\n(to detect and extract "
                         "watermark you should specify exactly the same density value\nthat was used at the "
                         "encoding stage).");
  addDensityControls(layout, detailsWidget, tip, densitySlider, densityEdit);
  // The edit reports when editing is finished, the slider when its value changes; one slot serves
  // both so that neither control can drift from the other.
  connect(densityEdit, &DoubleLineEdit::valueChanged, this, &DecoderWidget::changeDensity);
  connect(densitySlider, &DoubleSlider::valueChanged, this, &DecoderWidget::changeDensity);
}

void DecoderWidget::createAggressivenessSlider(QBoxLayout* layout) {
  const QString tip = tr("Watermarking aggressiveness setting that has been used for watermarking\n(to detect and "
                         "extract watermark you should specify exactlythe same aggressiveness value\nthat was used "
                         "at the encoding stage).");
  addAggressivenessControls(layout, detailsWidget, tip, aggressivenessSlider, aggressivenessEdit);
  connect(aggressivenessEdit, &DoubleLineEdit::valueChanged, this, &DecoderWidget::changeAggressiveness);
  connect(aggressivenessSlider, &DoubleSlider::valueChanged, this, &DecoderWidget::changeAggressiveness);
}

void DecoderWidget::createTimeStretchAndFastScan(QBoxLayout* layout) {
  QLabel* timeStretchLabel = new QLabel(tr("Time Stretch ") + tr("(default %1):").arg(fixedNumber(0.15, 2)),
                                        detailsWidget);
  timeStretchBox = new QDoubleSpinBox(detailsWidget);
  timeStretchBox->setObjectName("timeStretchBox");
  timeStretchBox->setRange(0, 50);
  timeStretchBox->setSingleStep(0.05);
  timeStretchBox->setDecimals(2);
  timeStretchBox->setAccelerated(true);
  timeStretchLabel->setBuddy(timeStretchBox);
  connect(timeStretchBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DecoderWidget::changeTimeStretch);
  // Restored after the range and decimals are set, so a stored 75 arrives as 50 and a stored 0.126
  // as 0.13.
  timeStretchBox->setValue(readSettingDouble("Decoder/TimeStretch", 0.15));
  // setValue emits nothing when the value stays the same: a stored 0 equals the new box's 0, and
  // without this call the driver would keep its initial 0.15.
  changeTimeStretch(timeStretchBox->value());
  const QString timeStretchTip =
      tr("Time Stretch parameter allows controlling time-stretch extent in which the processed\naudio stream is "
         "analyzed. Higher values lead to proportionally longer analysis.");
  timeStretchBox->setToolTip(timeStretchTip);
  timeStretchLabel->setToolTip(timeStretchTip);

  QLabel* fastScanLabel = new QLabel(tr("Fast Scan"), detailsWidget);
  fastScanBox = new QCheckBox(detailsWidget);
  fastScanBox->setObjectName("fastScanBox");
  fastScanLabel->setBuddy(fastScanBox);
  connect(fastScanBox, &QCheckBox::toggled, this, &DecoderWidget::toggleFastScan);
  fastScanBox->setChecked(readSettingBool("Decoder/FastScan", false));
  // A stored false leaves the new box unchanged and silent, so the driver and the setting are
  // updated directly.
  toggleFastScan(fastScanBox->isChecked());
  const QString fastScanTip =
      tr("Fast Scan mode forces the decoder to perform simpler and thus faster analysis\nat expense of some loss of "
         "reliability. Use of this switch is reliable enough on\nnot heavily distorted audio streams.");
  fastScanBox->setToolTip(fastScanTip);
  fastScanLabel->setToolTip(fastScanTip);

  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(timeStretchLabel);
  row->addWidget(timeStretchBox);
  row->addStretch();
  row->addWidget(fastScanLabel);
  row->addWidget(fastScanBox);
  layout->addLayout(row);
}

void DecoderWidget::createFFmpegPath(QBoxLayout* layout) {
  FFmpegPathEdit = new QLineEdit(detailsWidget);
  FFmpegPathEdit->setObjectName("FFmpegPathEdit");
  FFmpegPathButton =
      addPathRow(layout, detailsWidget, tr("Full path to FFmpeg") + ":", FFmpegPathEdit,
                 tr("Full path to FFmpeg executable including file name.\nSNVL decoder will run FFmpeg using the "
                    "specified string to convert files (when needed)."));
  connect(FFmpegPathButton, &QPushButton::clicked, this, &DecoderWidget::FFmpegPathBrowse);
  connect(FFmpegPathEdit, &QLineEdit::textChanged, pDecoderProcess, &DecoderProcess::setFFmpegPath);
  FFmpegPathEdit->setText(readSettingString("Decoder/FFmpegPath", defaultFFmpegPath()));
}

// Tests the field's text, not the driver's copy. A relative name is resolved against the current
// directory and not looked up in PATH, so a bare "ffmpeg" passes only if such a file is there.
bool DecoderWidget::checkFFmpegPath() {
  const QString path = FFmpegPathEdit->text();
  if (path.isEmpty()) return true;
  const QFileInfo info(path);
  // isFile() is needed as well, because a directory can count as executable on Unix.
  return info.isFile() && info.isExecutable();
}

void DecoderWidget::showDetails(bool show) {
  detailsVisible = show;
  applyDetailsVisibility(detailsButton, detailsWidget, show);
}

// Flips the stored flag and announces the result. showDetails alone stays silent, so a listener
// can call it on another page without causing an echo.
void DecoderWidget::toggleDetails() {
  showDetails(!detailsVisible);
  emit detailsShown(detailsVisible);
}

// Brings the check box, size limit, aggressiveness and driver into the given mode. setChecked
// emits toggled only when the state changes, so if highCapacityChanged leads back into this slot
// with the same value, the repeated call emits nothing and the recursion ends.
void DecoderWidget::setHighCapacity(bool HighCapacity) {
  highCapacityBox->setChecked(HighCapacity);
  // Lowers a size above the new maximum first, while the driver still accepts the old range.
  watermarkLenghtBox->setRange(1, largestPayloadBytes(HighCapacity));
  const double aggressiveness = aggressivenessEdit->value();
  // The mode may call for another aggressiveness; when it does not, the controls and the driver
  // are left alone.
  const double forMode = aggressivenessForMode(aggressiveness, HighCapacity);
  if (forMode != aggressiveness) changeAggressiveness(forMode);
  pDecoderProcess->setHighCapacity(HighCapacity);
  pSettings->setValue("HighCapacity", HighCapacity);
}

void DecoderWidget::changeWatermarkLenght(uint Lenght) {
  // The limit is applied while the number is still unsigned: 4294967295 cast straight to int would
  // become -1 and end up as the minimum, 1. The box then clamps to its current range, so in normal
  // mode the result is at most MaxWatermarkLenght.
  watermarkLenghtBox->setValue(static_cast<int>(qMin<uint>(Lenght, kHighCapacityPayloadBytes)));
}

// sender() names the emitting control only while a slot runs in answer to a signal, so it is read
// here and passed on. The helper's result decides whether the new density is announced.
void DecoderWidget::changeDensity(double Density) {
  if (applySharedOption(densitySlider, densityEdit, Density, pDecoderProcess, &ConsoleProcess::setDensity, "Density",
                        sender()))
    emit densityChanged(Density);
}

// setHighCapacity also calls this directly. sender() is then whatever started the enclosing slot,
// or null, and not the slider or the edit.
void DecoderWidget::changeAggressiveness(double Aggressiveness) {
  if (applySharedOption(aggressivenessSlider, aggressivenessEdit, Aggressiveness, pDecoderProcess,
                        &ConsoleProcess::setAggressiveness, "Aggressiveness", sender()))
    emit aggressivenessChanged(Aggressiveness);
}

// Runs for each change of the box and once by hand during construction, so the driver and the
// stored value match what is shown.
void DecoderWidget::changeTimeStretch(double TimeStretch) {
  pDecoderProcess->setTimeStretch(TimeStretch);
  pSettings->setValue("Decoder/TimeStretch", TimeStretch);
}

void DecoderWidget::toggleFastScan(bool FastScan) {
  pDecoderProcess->setFastScan(FastScan);
  pSettings->setValue("Decoder/FastScan", FastScan);
}

void DecoderWidget::watermarkedFileBrowse() {
  const QString name = QFileDialog::getOpenFileName(this, tr("Choose watermarked audio file"), ".");
  // A cancelled dialog returns an empty name, which must not wipe the field.
  if (!name.isEmpty()) watermarkedFileEdit->setText(QDir::toNativeSeparators(name));
}

void DecoderWidget::FFmpegPathBrowse() {
#ifdef Q_OS_WIN
  const QString filter = tr("Applications") + " (*.exe)";
#else
  // Executables have no common suffix outside Windows, so the dialog is not narrowed there.
  const QString filter;
#endif
  const QString name = QFileDialog::getOpenFileName(this, tr("Choose FFmpeg executable file"), ".", filter);
  if (!name.isEmpty()) FFmpegPathEdit->setText(QDir::toNativeSeparators(name));
}

// DecoderStatus has two values, so whatever is not NoWatermarkedFile gets the ready text; a
// further status would need a branch of its own.
void DecoderWidget::updateStatusLabel(DecoderProcess::DecoderStatus Status) {
  const QString text = Status == DecoderProcess::NoWatermarkedFile ? tr("Please specify watermarked file.")
                                                                   : tr("Ready to start decoding by running") + ":";
  showRunStatus(text, Status == DecoderProcess::Ready, decodeButton, statusLabel, commandLineEdit);
}

// Hands over what the box holds at the click, including changes typed by hand, in place of the
// line the driver generated.
void DecoderWidget::setProcessCommandLine() { pDecoderProcess->setCommandLine(commandLineEdit->toPlainText()); }
