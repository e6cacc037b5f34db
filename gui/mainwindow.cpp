#include "mainwindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>

#include "appglobals.h"
#include "decoderprocess.h"
#include "decoderwidget.h"
#include "encoderprocess.h"
#include "encoderwidget.h"
#include "runresults.h"
#include "scrollingtabpage.h"
#include "sharedoptions.h"

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  // The tabs connect their fields to the drivers, so the drivers come first.
  pEncoderProcess = new EncoderProcess(this);
  pDecoderProcess = new DecoderProcess(this);

  setWindowTitle(tr("Sonaveil GUI"));
  resize(readSettingInt("MainWindow/width", 600), readSettingInt("MainWindow/height", 500));
  moveWindow();

  QTabWidget* tabWidget = new QTabWidget(this);
  encoderWidget = new EncoderWidget(tabWidget);
  encoderWidget->setObjectName("encoderWidget");
  decoderWidget = new DecoderWidget(tabWidget);
  decoderWidget->setObjectName("decoderWidget");
  tabWidget->addTab(new ScrollingTabPage(encoderWidget, tabWidget), tr("Encoder"));
  tabWidget->addTab(new ScrollingTabPage(decoderWidget, tabWidget), tr("Decoder"));
  tabWidget->setTabToolTip(0, tr("Choose program operating mode."));
  tabWidget->setTabToolTip(1, tr("Choose program operating mode."));

  outputLog = new QPlainTextEdit(this);
  outputLog->setObjectName("outputLog");
  outputLog->setReadOnly(true);
  outputLog->setToolTip(tr("Program messages window."));
  QLabel* logLabel = new QLabel(tr("Output Log"), this);
  logLabel->setAlignment(Qt::AlignHCenter);
  logLabel->setToolTip(outputLog->toolTip());
  logLabel->setBuddy(outputLog);

  initHighCapacity();
  initDensity();
  initAggressiveness();
  initDetails();

  connect(pEncoderProcess, &ConsoleProcess::newOutputAvailable, outputLog, &QPlainTextEdit::appendPlainText);
  connect(pDecoderProcess, &ConsoleProcess::newOutputAvailable, outputLog, &QPlainTextEdit::appendPlainText);
  connect(pEncoderProcess, &QProcess::finished, this, &MainWindow::onEncodingFinished);
  connect(pDecoderProcess, &QProcess::finished, this, &MainWindow::onDecodingFinished);
  // A missing program is reported from inside these two connections.
  connect(pEncoderProcess, &QProcess::errorOccurred, this, &MainWindow::onEncoderError);
  connect(pDecoderProcess, &QProcess::errorOccurred, this, &MainWindow::onDecoderError);
  connect(encoderWidget, &EncoderWidget::watermarkLenghtChanged, decoderWidget, &DecoderWidget::changeWatermarkLenght);
  // Each tab has already connected its button to its own setProcessCommandLine(), which so runs first.
  connect(encoderWidget->startButton(), &QPushButton::clicked, this, &MainWindow::encode);
  connect(decoderWidget->startButton(), &QPushButton::clicked, this, &MainWindow::decode);

  QStyle* appStyle = QApplication::style();
  aboutButton = new QPushButton(appStyle->standardIcon(QStyle::SP_MessageBoxQuestion), tr("About"), this);
  aboutButton->setObjectName("aboutButton");
  connect(aboutButton, &QPushButton::clicked, this, &MainWindow::about);
  helpButton = new QPushButton(appStyle->standardIcon(QStyle::SP_DialogHelpButton), tr("Help"), this);
  helpButton->setObjectName("helpButton");
  connect(helpButton, &QPushButton::clicked, this, &MainWindow::help);
  quitButton = new QPushButton(appStyle->standardIcon(QStyle::SP_DialogCloseButton), tr("Quit"), this);
  quitButton->setObjectName("quitButton");
  connect(quitButton, &QPushButton::clicked, this, &QWidget::close);

  QVBoxLayout* tabLayout = new QVBoxLayout;
  tabLayout->addWidget(tabWidget);
  QVBoxLayout* logColumn = new QVBoxLayout;
  logColumn->addWidget(logLabel);
  logColumn->addWidget(outputLog, 1);
  QVBoxLayout* buttonColumn = new QVBoxLayout;
  buttonColumn->addStretch();
  buttonColumn->addWidget(aboutButton);
  buttonColumn->addWidget(helpButton);
  buttonColumn->addWidget(quitButton);
  QHBoxLayout* bottomRow = new QHBoxLayout;
  bottomRow->addLayout(logColumn);
  bottomRow->addLayout(buttonColumn);
  QVBoxLayout* outerLayout = new QVBoxLayout;
  outerLayout->addLayout(tabLayout);
  // The log takes whatever height the tabs leave.
  outerLayout->addLayout(bottomRow, 1);
  setLayout(outerLayout);
}

MainWindow::~MainWindow() {
  // The drivers outlive this body; a child killed at their destruction must not reach the
  // handlers of a window that is gone.
  if (pEncoderProcess) pEncoderProcess->disconnect(this);
  if (pDecoderProcess) pDecoderProcess->disconnect(this);
  pSettings->setValue("MainWindow/x", x());
  pSettings->setValue("MainWindow/y", y());
  pSettings->setValue("MainWindow/width", width());
  pSettings->setValue("MainWindow/height", height());
  pSettings->sync();
}

void MainWindow::moveWindow() {
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  const int left = readSettingInt("MainWindow/x", (desktop.width() - width()) / 2);
  const int top = readSettingInt("MainWindow/y", (desktop.height() - height()) / 2);
  move(left, top);
}

// Each shared value is pushed into both tabs before the cross-connections exist, so the push
// does not travel from one tab to the other.
void MainWindow::initHighCapacity() {
  const bool highCapacity = readSettingBool("HighCapacity", false);
  encoderWidget->setHighCapacity(highCapacity);
  decoderWidget->setHighCapacity(highCapacity);
  connect(encoderWidget, &EncoderWidget::highCapacityChanged, decoderWidget, &DecoderWidget::setHighCapacity);
  connect(decoderWidget, &DecoderWidget::highCapacityChanged, encoderWidget, &EncoderWidget::setHighCapacity);
}

void MainWindow::initDensity() {
  const double density = readSettingDouble("Density", kDensityDefault);
  encoderWidget->changeDensity(density);
  decoderWidget->changeDensity(density);
  connect(encoderWidget, &EncoderWidget::densityChanged, decoderWidget, &DecoderWidget::changeDensity);
  connect(decoderWidget, &DecoderWidget::densityChanged, encoderWidget, &EncoderWidget::changeDensity);
}

void MainWindow::initAggressiveness() {
  const double aggressiveness = readSettingDouble("Aggressiveness", kAggressivenessNormalDefault);
  encoderWidget->changeAggressiveness(aggressiveness);
  decoderWidget->changeAggressiveness(aggressiveness);
  connect(encoderWidget, &EncoderWidget::aggressivenessChanged, decoderWidget, &DecoderWidget::changeAggressiveness);
  connect(decoderWidget, &DecoderWidget::aggressivenessChanged, encoderWidget, &EncoderWidget::changeAggressiveness);
}

void MainWindow::initDetails() {
  connect(encoderWidget, &EncoderWidget::detailsShown, this, &MainWindow::saveShowDetails);
  connect(decoderWidget, &DecoderWidget::detailsShown, this, &MainWindow::saveShowDetails);
  const bool show = readSettingBool("ShowDetails", false);
  encoderWidget->showDetails(show);
  decoderWidget->showDetails(show);
  connect(encoderWidget, &EncoderWidget::detailsShown, decoderWidget, &DecoderWidget::showDetails);
  connect(decoderWidget, &DecoderWidget::detailsShown, encoderWidget, &EncoderWidget::showDetails);
}

void MainWindow::saveShowDetails(bool show) { pSettings->setValue("ShowDetails", show); }

void MainWindow::about() {
  QMessageBox* box = new QMessageBox(QMessageBox::NoIcon, tr("About"),
                                     tr("Sonaveil (SNVL) GUI front-end<br>"
                                        "Written by the Sonaveil developers<br><br>"
                                        "This program is a part of Sonaveil (SNVL)<br>"
                                        "<center><a href=\"https://sonaveil.example/\">sonaveil.example</a></center>"));
  box->setTextFormat(Qt::RichText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->exec();
}

void MainWindow::help() {
  const QString guide = applicationDir + "/snvl_guide.pdf";
  if (QFileInfo(guide).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(guide))) return;
  QMessageBox* box = new QMessageBox(QMessageBox::Warning, QString(),
                                     tr("Could not find snvl_guide.pdf. Please locate and open it manually."));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->exec();
}

void MainWindow::startRun() {
  encoderWidget->setEnabled(false);
  decoderWidget->setEnabled(false);
  outputLog->clear();
}

void MainWindow::encode() {
  startRun();
  outputLog->appendPlainText(tr("Processing.... please wait."));
  pEncoderProcess->start();
}

void MainWindow::decode() {
  startRun();
  if (!decoderWidget->checkFFmpegPath())
    outputLog->appendPlainText(tr("Warning: ffmpeg is not found in the specified path or it is not executable."));
  outputLog->appendPlainText(tr("Processing.... please wait."));
  pDecoderProcess->start();
}

void MainWindow::enableTabs() {
  encoderWidget->setEnabled(true);
  decoderWidget->setEnabled(true);
}

void MainWindow::showResult(const RunResult& result) {
  QMessageBox* box = new QMessageBox(result.icon, tr("Sonaveil GUI"), result.text);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->exec();
}

void MainWindow::showProcessError(const QString& text) {
  if (!text.isEmpty()) showResult({QMessageBox::Critical, text});
}

void MainWindow::onEncodingFinished(int exitCode, QProcess::ExitStatus exitStatus) {
  outputLog->ensureCursorVisible();
  showResult(encodingResult(exitCode, exitStatus));
  enableTabs();
}

void MainWindow::onDecodingFinished(int exitCode, QProcess::ExitStatus exitStatus) {
  outputLog->ensureCursorVisible();
  showResult(decodingResult(exitCode, exitStatus, outputLog->toPlainText()));
  enableTabs();
}

void MainWindow::onEncoderError(QProcess::ProcessError error) {
  showProcessError(processErrorText(ConsoleProgram::Encoder, error));
  enableTabs();
}

void MainWindow::onDecoderError(QProcess::ProcessError error) {
  enableTabs();
  showProcessError(processErrorText(ConsoleProgram::Decoder, error));
}
