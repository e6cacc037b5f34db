// The main window with both tabs, driving stand-in console programs: start-up from the settings
// file, the tabs kept in step, runs and their result boxes, help and the stored keys.
#include <QCheckBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <memory>

#include "appglobals.h"
#include "decoderprocess.h"
#include "decoderwidget.h"
#include "doublelineedit.h"
#include "doubleslider.h"
#include "encoderprocess.h"
#include "encoderwidget.h"
#include "enterastextdialog.h"
#include "gui_test_support.h"
#include "mainwindow.h"

namespace {

// A window over a private program folder with stand-in programs.
struct Window {
  explicit Window(bool programs = true) {
    if (programs) {
      dir.writeFakeEncoder();
      dir.writeFakeDecoder();
    }
  }
  void open() {
    window = std::make_unique<MainWindow>(nullptr);
    encoder = window->findChild<EncoderWidget*>("encoderWidget");
    decoder = window->findChild<DecoderWidget*>("decoderWidget");
    log = window->findChild<QPlainTextEdit*>("outputLog");
  }
  template <typename T>
  T* enc(const char* name) const {
    return encoder->findChild<T*>(name);
  }
  template <typename T>
  T* dec(const char* name) const {
    return decoder->findChild<T*>(name);
  }
  QStringList logLines() const { return log->toPlainText().split('\n'); }
  // Input, output and payload, so that the encoder tab shows its command line.
  void completeEncoderTab() const {
    enc<QLineEdit>("inputFileEdit")->setText("/m/in.wav");
    enc<QLineEdit>("outputFileEdit")->setText("/m/out.wav");
    enc<QLineEdit>("watermarkEdit")->setText("AB");
  }

  TestApplicationDir dir;
  std::unique_ptr<MainWindow> window;
  EncoderWidget* encoder = nullptr;
  DecoderWidget* decoder = nullptr;
  QPlainTextEdit* log = nullptr;
};

class UrlCatcher : public QObject {
  Q_OBJECT
 public slots:
  void openUrl(const QUrl& url) { urls << url; }

 public:
  QList<QUrl> urls;
};

}  // namespace

class WindowTests : public QObject {
  Q_OBJECT

 private slots:
  void firstStartDefaults();
  void storedGeometry_data();
  void storedGeometry();
  void restoresStoredValuesAndWritesThemBack();
  void missingProgramsReportedWhileBuilding();
  void highCapacityToggleRunsEachSetterOnce_data();
  void highCapacityToggleRunsEachSetterOnce();
  void highCapacitySwapsDefaultAggressiveness();
  void leavingHighCapacityCutsPayloadAndSize();
  void densityFollowsAcrossTabs();
  void detailsShownInBothTabs();
  void payloadFieldRules();
  void droppedInputProposesOutput_data();
  void droppedInputProposesOutput();
  void statusAndCommandBox();
  void editedCommandLineRuns();
  void encodingRuns_data();
  void encodingRuns();
  void crashReportedTwice();
  void decodingRuns_data();
  void decodingRuns();
  void decoderOptionsStoredAtOnce();
  void textDialogFillsPayloadAndDecoderSize();
  void helpOpensTheGuide();
  void aboutBox();
  void tabMovesFocusOutOfTheCommandBox();
  void windowKeepsItsSizeAndTheLogTakesTheRest_data();
  void windowKeepsItsSizeAndTheLogTakesTheRest();
};

void WindowTests::firstStartDefaults() {
  Window w;
  w.open();
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  QCOMPARE(w.window->size(), QSize(600, 500));
  QCOMPARE(w.window->pos(), QPoint((desktop.width() - 600) / 2, (desktop.height() - 500) / 2));
  QCOMPARE(w.window->windowTitle(), QString("Sonaveil GUI"));
  QVERIFY(!w.enc<QCheckBox>("highCapacityCheckBox")->isChecked());
  QVERIFY(!w.dec<QCheckBox>("highCapacityBox")->isChecked());
  QCOMPARE(w.enc<DoubleLineEdit>("densityEdit")->text(), QString("1.00"));
  QCOMPARE(w.dec<DoubleLineEdit>("aggressivenessEdit")->text(), QString("1.5"));
  QCOMPARE(w.enc<DoubleSlider>("aggressivenessSlider")->value(), 15);
  QVERIFY(w.enc<QWidget>("detailsWidget")->isHidden());
  QVERIFY(w.dec<QWidget>("detailsWidget")->isHidden());
  QCOMPARE(w.enc<QPushButton>("detailsButton")->text(), QString("More options"));
  for (const char* field : {"inputFileEdit", "outputFileEdit", "watermarkEdit", "cacheDirEdit"})
    QVERIFY(w.enc<QLineEdit>(field)->text().isEmpty());
  QVERIFY(w.dec<QLineEdit>("watermarkedFileEdit")->text().isEmpty());
  QCOMPARE(w.dec<QSpinBox>("watermarkLenghtBox")->value(), 4);
  QCOMPARE(w.dec<QLineEdit>("FFmpegPathEdit")->text(), QDir::toNativeSeparators(w.dir.path() + "/ffmpeg"));
  QCOMPARE(w.dec<QDoubleSpinBox>("timeStretchBox")->value(), 0.15);
  QVERIFY(!w.dec<QCheckBox>("fastScanBox")->isChecked());
  QCOMPARE(pDecoderProcess->WatermarkLenght(), 4);
  QCOMPARE(pDecoderProcess->Aggressiveness(), 1.5);
  QCOMPARE(pEncoderProcess->Density(), 1.0);
  QCOMPARE(pDecoderProcess->FFmpegPath(), w.dec<QLineEdit>("FFmpegPathEdit")->text());
  QVERIFY(w.encoder->isEnabled() && w.decoder->isEnabled());
}

void WindowTests::storedGeometry_data() {
  QTest::addColumn<QVariantMap>("stored");
  QTest::addColumn<QRect>("expected");  // -1 marks a centred coordinate
  QTest::newRow("x only") << QVariantMap{{"MainWindow/x", 17}} << QRect(17, -1, 600, 500);
  QTest::newRow("off the desktop") << QVariantMap{{"MainWindow/x", 5000}, {"MainWindow/y", -300}}
                                   << QRect(5000, -300, 600, 500);
  QTest::newRow("size") << QVariantMap{{"MainWindow/width", 700}, {"MainWindow/height", 520}}
                        << QRect(-1, -1, 700, 520);
}

void WindowTests::storedGeometry() {
  QFETCH(QVariantMap, stored);
  QFETCH(QRect, expected);
  Window w;
  for (auto it = stored.begin(); it != stored.end(); ++it) pSettings->setValue(it.key(), it.value());
  w.open();
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  const int x = expected.x() == -1 ? (desktop.width() - expected.width()) / 2 : expected.x();
  const int y = expected.y() == -1 ? (desktop.height() - expected.height()) / 2 : expected.y();
  QCOMPARE(w.window->size(), expected.size());
  QCOMPARE(w.window->pos(), QPoint(x, y));
  w.window->move(33, 44);
  w.window.reset();
  QSettings file(w.dir.settingsFile(), QSettings::IniFormat);
  QCOMPARE(file.value("MainWindow/x").toInt(), 33);
  QCOMPARE(file.value("MainWindow/y").toInt(), 44);
  QCOMPARE(file.value("MainWindow/width").toInt(), expected.width());
  QCOMPARE(file.value("MainWindow/height").toInt(), expected.height());
}

void WindowTests::restoresStoredValuesAndWritesThemBack() {
  Window w;
  const QVariantMap stored = {{"HighCapacity", true},
                              {"Density", 0.8},
                              {"Aggressiveness", 2.0},
                              {"ShowDetails", true},
                              {"Encoder/InputFile", "/m/in.wav"},
                              {"Encoder/OutputFile", "/elsewhere/out.wav"},
                              {"Encoder/Watermark", "C0FFEE"},
                              {"Encoder/CacheDir", "/tmp/cache"},
                              {"Decoder/WatermarkedFile", "/m/rec.wav"},
                              {"Decoder/WatermarkLenght", 60},
                              {"Decoder/FFmpegPath", ""},
                              {"Decoder/TimeStretch", 0.5},
                              {"Decoder/FastScan", true}};
  for (auto it = stored.begin(); it != stored.end(); ++it) pSettings->setValue(it.key(), it.value());
  w.open();
  QVERIFY(w.enc<QCheckBox>("highCapacityCheckBox")->isChecked());
  QVERIFY(w.dec<QCheckBox>("highCapacityBox")->isChecked());
  QCOMPARE(w.dec<DoubleSlider>("densitySlider")->value(), 80);
  QCOMPARE(w.enc<DoubleLineEdit>("aggressivenessEdit")->text(), QString("2.0"));
  QVERIFY(!w.dec<QWidget>("detailsWidget")->isHidden());
  // The restored output is kept as it was, although it does not fit the input.
  QCOMPARE(w.enc<QLineEdit>("outputFileEdit")->text(), QString("/elsewhere/out.wav"));
  // The size box still had its normal range when the stored size was restored.
  QCOMPARE(w.dec<QSpinBox>("watermarkLenghtBox")->value(), 30);
  QCOMPARE(w.enc<QTextEdit>("commandLineEdit")->toPlainText(),
           ConsoleProcess::quoteArgument(w.dir.path() + consoleProgramName(true)) +
               " \"/m/in.wav\" \"/elsewhere/out.wav\" 0xC0FFEE -high_capacity -density=0.8 -aggressiveness=2 "
               "\"-cache_dir=/tmp/cache\" -nosplash");
  QCOMPARE(w.dec<QTextEdit>("commandLineEdit")->toPlainText(),
           ConsoleProcess::quoteArgument(w.dir.path() + consoleProgramName(false)) +
               " \"/m/rec.wav\" 30 -high_capacity -density=0.8 -aggressiveness=2 -time_stretch=0.5 -fast_scan "
               "-nosplash");

  w.enc<QLineEdit>("watermarkEdit")->setText("ABCD");
  w.window.reset();
  QSettings file(w.dir.settingsFile(), QSettings::IniFormat);
  QCOMPARE(file.value("Encoder/Watermark").toString(), QString("ABCD"));
  QCOMPARE(file.value("Encoder/CacheDir").toString(), QString("/tmp/cache"));
  QCOMPARE(file.value("Decoder/WatermarkLenght").toInt(), 30);
  QCOMPARE(file.value("Decoder/WatermarkedFile").toString(), QString("/m/rec.wav"));
  QCOMPARE(file.value("Decoder/FastScan").toBool(), true);
  QCOMPARE(file.value("Decoder/TimeStretch").toDouble(), 0.5);
  QVERIFY(!file.childGroups().contains("EnterAsText"));
}

void WindowTests::missingProgramsReportedWhileBuilding() {
  Window w(false);
  BoxCloser boxes;
  w.open();
  QCOMPARE(boxes.boxes.size(), 2);
  QVERIFY(boxes.boxes[0].text.startsWith("Either the SNVL encoder program is missing"));
  QVERIFY(boxes.boxes[1].text.startsWith("Either the SNVL decoder program is missing"));
  for (const BoxCloser::Box& box : boxes.boxes) {
    QCOMPARE(box.title, QString("Sonaveil GUI"));
    QCOMPARE(box.icon, QMessageBox::Critical);
  }
  QVERIFY(w.encoder->isEnabled() && w.decoder->isEnabled());
}

void WindowTests::highCapacityToggleRunsEachSetterOnce_data() {
  QTest::addColumn<bool>("onEncoderTab");
  QTest::newRow("encoder tab") << true;
  QTest::newRow("decoder tab") << false;
}

void WindowTests::highCapacityToggleRunsEachSetterOnce() {
  QFETCH(bool, onEncoderTab);
  Window w;
  pSettings->setValue("Aggressiveness", 2.0);  // no default to swap, so one rebuild per setter run
  w.open();
  QSignalSpy encoderRebuilds(pEncoderProcess, &EncoderProcess::readyToRun);
  QSignalSpy decoderRebuilds(pDecoderProcess, &DecoderProcess::readyToRun);
  QSignalSpy encoderToggles(w.encoder, &EncoderWidget::highCapacityChanged);
  QSignalSpy decoderToggles(w.decoder, &DecoderWidget::highCapacityChanged);
  QCheckBox* box = onEncoderTab ? w.enc<QCheckBox>("highCapacityCheckBox") : w.dec<QCheckBox>("highCapacityBox");
  box->click();
  QVERIFY(w.enc<QCheckBox>("highCapacityCheckBox")->isChecked());
  QVERIFY(w.dec<QCheckBox>("highCapacityBox")->isChecked());
  QCOMPARE(encoderRebuilds.count(), 1);
  QCOMPARE(decoderRebuilds.count(), 1);
  QCOMPARE(encoderToggles.count(), 1);
  QCOMPARE(decoderToggles.count(), 1);
  QCOMPARE(pSettings->value("HighCapacity").toBool(), true);
  box->click();
  QVERIFY(!w.enc<QCheckBox>("highCapacityCheckBox")->isChecked());
  QVERIFY(!w.dec<QCheckBox>("highCapacityBox")->isChecked());
  QCOMPARE(encoderRebuilds.count(), 2);
  QCOMPARE(decoderRebuilds.count(), 2);
}

void WindowTests::highCapacitySwapsDefaultAggressiveness() {
  Window w;
  w.open();
  QCheckBox* box = w.dec<QCheckBox>("highCapacityBox");
  box->click();
  QCOMPARE(w.enc<DoubleLineEdit>("aggressivenessEdit")->text(), QString("1.0"));
  QCOMPARE(w.dec<DoubleSlider>("aggressivenessSlider")->value(), 10);
  QCOMPARE(pEncoderProcess->Aggressiveness(), 1.0);
  QCOMPARE(pDecoderProcess->Aggressiveness(), 1.0);
  QCOMPARE(pSettings->value("Aggressiveness").toDouble(), 1.0);
  box->click();
  QCOMPARE(pEncoderProcess->Aggressiveness(), 1.5);
  QCOMPARE(pDecoderProcess->Aggressiveness(), 1.5);
  w.encoder->changeAggressiveness(2.0);
  w.decoder->changeAggressiveness(2.0);
  box->click();
  box->click();
  QCOMPARE(pEncoderProcess->Aggressiveness(), 2.0);
  QCOMPARE(w.dec<DoubleLineEdit>("aggressivenessEdit")->text(), QString("2.0"));
}

void WindowTests::leavingHighCapacityCutsPayloadAndSize() {
  Window w;
  w.open();
  QCheckBox* box = w.enc<QCheckBox>("highCapacityCheckBox");
  box->click();
  const QString digits70 = QString("0123456789").repeated(7);
  w.enc<QLineEdit>("watermarkEdit")->setText(digits70);
  w.dec<QSpinBox>("watermarkLenghtBox")->setValue(50);
  QCOMPARE(pDecoderProcess->WatermarkLenght(), 50);
  box->click();
  QCOMPARE(w.enc<QLineEdit>("watermarkEdit")->text(), digits70.left(60));
  QCOMPARE(pEncoderProcess->Watermark(), digits70.left(60));
  QCOMPARE(w.dec<QSpinBox>("watermarkLenghtBox")->value(), 30);
  QCOMPARE(pDecoderProcess->WatermarkLenght(), 30);
  box->click();
  QCOMPARE(pEncoderProcess->Watermark(), digits70.left(60));
}

void WindowTests::densityFollowsAcrossTabs() {
  Window w;
  w.open();
  QSignalSpy encoderEmits(w.encoder, &EncoderWidget::densityChanged);
  QSignalSpy decoderEmits(w.decoder, &DecoderWidget::densityChanged);
  w.dec<DoubleSlider>("densitySlider")->setValue(80);  // as a user's move
  QCOMPARE(w.enc<DoubleSlider>("densitySlider")->value(), 80);
  QCOMPARE(w.enc<DoubleLineEdit>("densityEdit")->text(), QString("0.80"));
  QCOMPARE(pEncoderProcess->Density(), 0.8);
  QCOMPARE(pDecoderProcess->Density(), 0.8);
  QCOMPARE(pSettings->value("Density").toDouble(), 0.8);
  QCOMPARE(decoderEmits.count(), 1);
  QCOMPARE(encoderEmits.count(), 1);  // the slider moved by the other tab reports once, then it ends

  // A number typed into the field is clamped and carried over.
  DoubleLineEdit* edit = w.enc<DoubleLineEdit>("densityEdit");
  w.window->show();
  edit->selectAll();
  QTest::keyClicks(edit, "9");
  QTest::keyClick(edit, Qt::Key_Return);
  QCOMPARE(w.dec<DoubleLineEdit>("densityEdit")->text(), QString("1.50"));
  QCOMPARE(pDecoderProcess->Density(), 1.5);

  // A call from outside the tabs that moves no slider emits nothing.
  encoderEmits.clear();
  decoderEmits.clear();
  w.encoder->changeDensity(1.499);
  QCOMPARE(encoderEmits.count() + decoderEmits.count(), 0);
  QCOMPARE(pEncoderProcess->Density(), 1.499);
  QCOMPARE(pDecoderProcess->Density(), 1.5);
}

void WindowTests::detailsShownInBothTabs() {
  Window w;
  w.open();
  w.enc<QPushButton>("detailsButton")->click();
  QVERIFY(!w.enc<QWidget>("detailsWidget")->isHidden());
  QVERIFY(!w.dec<QWidget>("detailsWidget")->isHidden());
  QCOMPARE(w.dec<QPushButton>("detailsButton")->text(), QString("Less options"));
  QCOMPARE(w.dec<QPushButton>("detailsButton")->toolTip(), QString("Hide optional parameters."));
  QCOMPARE(pSettings->value("ShowDetails").toBool(), true);
  w.dec<QPushButton>("detailsButton")->click();
  QVERIFY(w.enc<QWidget>("detailsWidget")->isHidden());
  QCOMPARE(pSettings->value("ShowDetails").toBool(), false);
}

void WindowTests::payloadFieldRules() {
  Window w;
  w.open();
  w.window->show();
  QLineEdit* payload = w.enc<QLineEdit>("watermarkEdit");
  QTest::keyClicks(payload, "ab");
  QCOMPARE(payload->text(), QString("AB"));
  QTest::keyClicks(payload, "g");
  QCOMPARE(payload->text(), QString("AB"));
  payload->setCursorPosition(1);
  QTest::keyClicks(payload, "c");
  QCOMPARE(payload->text(), QString("ACB"));
  QCOMPARE(payload->cursorPosition(), 3);
  QCOMPARE(pEncoderProcess->Watermark(), QString("ACB"));
  payload->setText(QString(60, 'F'));
  QTest::keyClick(payload, Qt::Key_End);
  QTest::keyClicks(payload, "1");
  QCOMPARE(payload->text().size(), 60);
}

void WindowTests::droppedInputProposesOutput_data() {
  QTest::addColumn<QString>("dropped");
  QTest::addColumn<QString>("output");  // before the drop
  QTest::addColumn<QString>("proposed");
  QTest::newRow("two dots") << "/music/take.1.wav" << "" << "/music/take-out.1.wav";
  QTest::newRow("no dot") << "/music/take" << "" << "/music/take-out";
  QTest::newRow("root folder") << "/take.wav" << "" << "/take-out.wav";
  QTest::newRow("output already given") << "/music/take.wav" << "/x/mine.wav" << "/x/mine.wav";
}

void WindowTests::droppedInputProposesOutput() {
  QFETCH(QString, dropped);
  QFETCH(QString, output);
  QFETCH(QString, proposed);
  Window w;
  w.open();
  w.enc<QLineEdit>("outputFileEdit")->setText(output);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(dropped)});
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // Straight to the field: the application routes a drop only after an accepted drag of a file
  // that exists, and these paths need not exist.
  QObject* field = w.enc<QLineEdit>("inputFileEdit");
  field->event(&drop);
  QCOMPARE(pEncoderProcess->InputFile(), dropped);
  QCOMPARE(w.enc<QLineEdit>("outputFileEdit")->text(), proposed);
  QCOMPARE(pEncoderProcess->OutputFile(), proposed);
}

void WindowTests::statusAndCommandBox() {
  Window w;
  w.open();
  QLabel* encoderStatus = w.enc<QLabel>("statusLabel");
  QTextEdit* box = w.enc<QTextEdit>("commandLineEdit");
  QPushButton* encode = w.enc<QPushButton>("encodeButton");
  QCOMPARE(encoderStatus->text(), QString("<b><center>Please specify input file.</center></b>"));
  w.enc<QLineEdit>("inputFileEdit")->setText("/m/a.wav");
  w.enc<QLineEdit>("outputFileEdit")->setText("/m/a.wav");
  QCOMPARE(encoderStatus->text(), QString("<b><center>Input and output files must not coincide.</center></b>"));
  QVERIFY(box->isHidden());
  QVERIFY(!encode->isEnabled());
  w.enc<QLineEdit>("outputFileEdit")->setText("/m/b.wav");
  QCOMPARE(encoderStatus->text(), QString("<b><center>Please specify watermarking payload.</center></b>"));
  w.enc<QLineEdit>("watermarkEdit")->setText("AB");
  QCOMPARE(encoderStatus->text(), QString("<b><center>Ready to start encoding by running:</center></b>"));
  QVERIFY(!box->isHidden());
  QVERIFY(encode->isEnabled());

  QLabel* decoderStatus = w.dec<QLabel>("statusLabel");
  QCOMPARE(decoderStatus->text(), QString("<b><center>Please specify watermarked file.</center></b>"));
  QVERIFY(w.dec<QTextEdit>("commandLineEdit")->isHidden());
  QVERIFY(!w.dec<QPushButton>("decodeButton")->isEnabled());
  // A path that looks like markup stays plain text in the box.
  w.dec<QLineEdit>("watermarkedFileEdit")->setText("<b>rec</b>.wav");
  QCOMPARE(decoderStatus->text(), QString("<b><center>Ready to start decoding by running:</center></b>"));
  QVERIFY(w.dec<QTextEdit>("commandLineEdit")->toPlainText().contains("\"<b>rec</b>.wav\""));
  QVERIFY(w.dec<QPushButton>("decodeButton")->isEnabled());
}

void WindowTests::editedCommandLineRuns() {
  Window w;
  BoxCloser boxes;
  const FakeRun run(0);
  w.open();
  w.dec<QLineEdit>("FFmpegPathEdit")->clear();
  w.dec<QLineEdit>("watermarkedFileEdit")->setText("rec.wav");
  QTextEdit* box = w.dec<QTextEdit>("commandLineEdit");
  box->setPlainText(ConsoleProcess::quoteArgument(w.dir.path() + consoleProgramName(false)) + " edited 7");
  w.dec<QPushButton>("decodeButton")->click();
  QTRY_COMPARE(boxes.boxes.size(), 1);
  QCOMPARE(w.logLines(), QStringList({"Processing.... please wait.", "arg<edited>", "arg<7>"}));
  // A later change of a control replaces the edit.
  w.dec<QDoubleSpinBox>("timeStretchBox")->setValue(1.0);
  QVERIFY(box->toPlainText().endsWith(" \"rec.wav\" 4 -time_stretch=1 -nosplash"));
}

void WindowTests::encodingRuns_data() {
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QMessageBox::Icon>("icon");
  QTest::newRow("success") << 0 << "Encoding complete." << QMessageBox::Information;
  QTest::newRow("code 25") << 25
                           << "Error occurred: cannot operate with watermark payloads exceeding 30 bytes in 'normal' "
                              "mode. Use 'high capacity' mode\nPlease review the results in the output log."
                           << QMessageBox::Warning;
}

void WindowTests::encodingRuns() {
  QFETCH(int, exitCode);
  QFETCH(QString, text);
  QFETCH(QMessageBox::Icon, icon);
  Window w;
  BoxCloser boxes;
  const FakeRun run(exitCode, "Done.\n");
  w.open();
  w.enc<QLineEdit>("inputFileEdit")->setText("/m/in put.wav");
  w.enc<QLineEdit>("outputFileEdit")->setText("/m/out.wav");
  w.enc<QLineEdit>("watermarkEdit")->setText("ABC");
  w.log->appendPlainText("earlier run");
  bool disabledDuringRun = false;
  connect(pEncoderProcess, &QProcess::started, [&] {
    disabledDuringRun = !w.encoder->isEnabled() && !w.decoder->isEnabled();
    QCOMPARE(w.logLines(), QStringList({"Processing.... please wait."}));
  });
  w.enc<QPushButton>("encodeButton")->click();
  QTRY_COMPARE(boxes.boxes.size(), 1);
  QVERIFY(disabledDuringRun);
  QCOMPARE(boxes.boxes[0].text, text);
  QCOMPARE(boxes.boxes[0].icon, icon);
  QCOMPARE(boxes.boxes[0].title, QString("Sonaveil GUI"));
  QCOMPARE(w.logLines(), QStringList({"Processing.... please wait.", "arg</m/in put.wav>", "arg</m/out.wav>",
                                      "arg<0x0ABC>", "arg<-nosplash>", "Done."}));
  QVERIFY(w.encoder->isEnabled() && w.decoder->isEnabled());
}

void WindowTests::crashReportedTwice() {
  Window w;
  BoxCloser boxes;
  const FakeRun run(0, QByteArray(), true);
  w.open();
  w.enc<QLineEdit>("inputFileEdit")->setText("i");
  w.enc<QLineEdit>("outputFileEdit")->setText("o");
  w.enc<QLineEdit>("watermarkEdit")->setText("AB");
  w.enc<QPushButton>("encodeButton")->click();
  QTRY_COMPARE(boxes.boxes.size(), 2);
  QStringList texts = {boxes.boxes[0].text, boxes.boxes[1].text};
  texts.sort();
  QCOMPARE(texts, QStringList({"Encoder has terminated abnormally.", "The encoder process crashed."}));
  QVERIFY(w.encoder->isEnabled() && w.decoder->isEnabled());
}

void WindowTests::decodingRuns_data() {
  QTest::addColumn<QString>("ffmpeg");  // "app" for a missing program in the program folder
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QStringList>("firstLogLines");
  QTest::addColumn<QString>("text");
  const QString processing = "Processing.... please wait.";
  const QString warning = "Warning: ffmpeg is not found in the specified path or it is not executable.";
  QTest::newRow("found, empty path")
      << "" << QByteArray("Found watermark: 0x94A4 (97%)\n\n") << QStringList({processing})
      << "Decoding complete.\nThe watermark is 0x94A4.\n\nText interpretation (if relevant):\n"
         "5 bit text: hhh\n6 bit text: f3\n7 bit text: Hi";
  QTest::newRow("nothing, bad ffmpeg path") << "app" << QByteArray("No watermark detected\n")
                                            << QStringList({warning, processing})
                                            << "Decoding complete.\nNo watermark found.";
  QTest::newRow("executable ffmpeg") << "/bin/sh" << QByteArray("No watermark detected\n")
                                     << QStringList({processing}) << "Decoding complete.\nNo watermark found.";
}

void WindowTests::decodingRuns() {
  QFETCH(QString, ffmpeg);
  QFETCH(QByteArray, output);
  QFETCH(QStringList, firstLogLines);
  QFETCH(QString, text);
  Window w;
  BoxCloser boxes;
  const FakeRun run(0, output);
  w.open();
  w.dec<QLineEdit>("FFmpegPathEdit")->setText(ffmpeg == "app" ? w.dir.path() + "/ffmpeg" : ffmpeg);
  w.dec<QLineEdit>("watermarkedFileEdit")->setText("rec.wav");
  QStringList atStart;
  connect(pDecoderProcess, &QProcess::started, [&] { atStart = w.logLines(); });
  w.dec<QPushButton>("decodeButton")->click();
  QTRY_COMPARE(boxes.boxes.size(), 1);
  QCOMPARE(atStart, firstLogLines);
  QCOMPARE(boxes.boxes[0].text, text);
  QCOMPARE(boxes.boxes[0].icon, QMessageBox::Information);
  QVERIFY(w.encoder->isEnabled() && w.decoder->isEnabled());
}

void WindowTests::decoderOptionsStoredAtOnce() {
  Window w;
  w.open();
  w.dec<QDoubleSpinBox>("timeStretchBox")->setValue(2.5);
  w.dec<QCheckBox>("fastScanBox")->click();
  pSettings->sync();
  QSettings file(w.dir.settingsFile(), QSettings::IniFormat);
  QCOMPARE(file.value("Decoder/TimeStretch").toDouble(), 2.5);
  QCOMPARE(file.value("Decoder/FastScan").toBool(), true);
  QVERIFY(w.dec<QTextEdit>("commandLineEdit")->isHidden());
  QVERIFY(!file.contains("Decoder/WatermarkedFile"));
}

void WindowTests::textDialogFillsPayloadAndDecoderSize() {
  Window w;
  w.open();
  pSettings->setValue("EnterAsText/NumOfBytes", 2);
  pSettings->setValue("EnterAsText/TranslationTable", 0);
  // The dialog runs modally; it is filled in and closed from the event loop.
  QTimer::singleShot(50, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (EnterAsTextDialog* dialog = qobject_cast<EnterAsTextDialog*>(widget)) {
        dialog->findChild<QLineEdit*>("textEdit")->setText("abc");
        dialog->reject();
      }
    }
  });
  w.enc<QPushButton>("enterAsTextButton")->click();
  QCOMPARE(w.enc<QLineEdit>("watermarkEdit")->text(), QString("4608"));
  QCOMPARE(pEncoderProcess->Watermark(), QString("4608"));
  QCOMPARE(w.dec<QSpinBox>("watermarkLenghtBox")->value(), 2);
  QCOMPARE(pDecoderProcess->WatermarkLenght(), 2);
  QSettings file(w.dir.settingsFile(), QSettings::IniFormat);
  QCOMPARE(file.value("EnterAsText/Text").toString(), QString("abc"));
}

void WindowTests::helpOpensTheGuide() {
  Window w;
  BoxCloser boxes;
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "openUrl");
  w.open();
  w.window->help();
  QCOMPARE(boxes.boxes.size(), 1);
  QCOMPARE(boxes.boxes[0].text, QString("Could not find snvl_guide.pdf. Please locate and open it manually."));
  QCOMPARE(boxes.boxes[0].icon, QMessageBox::Warning);
  QVERIFY(catcher.urls.isEmpty());

  QFile(w.dir.path() + "/snvl_guide.pdf").open(QIODevice::WriteOnly);
  w.window->help();
  QCOMPARE(boxes.boxes.size(), 1);
  QCOMPARE(catcher.urls.size(), 1);
  QCOMPARE(catcher.urls[0].toString(), "file://" + w.dir.path() + "/snvl_guide.pdf");
  QDesktopServices::unsetUrlHandler("file");
}

void WindowTests::aboutBox() {
  Window w;
  BoxCloser boxes;
  w.open();
  w.window->about();
  QCOMPARE(boxes.boxes.size(), 1);
  QCOMPARE(boxes.boxes[0].title, QString("About"));
  QCOMPARE(boxes.boxes[0].icon, QMessageBox::NoIcon);
  QVERIFY(boxes.boxes[0].text.startsWith("Sonaveil (SNVL) GUI front-end<br>"));
  QVERIFY(boxes.boxes[0].text.contains("<br><br>This program is a part of Sonaveil (SNVL)<br>"));
}

void WindowTests::tabMovesFocusOutOfTheCommandBox() {
  Window w;
  w.open();
  w.completeEncoderTab();
  w.window->show();
  QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
  QTextEdit* box = w.enc<QTextEdit>("commandLineEdit");
  const QString command = box->toPlainText();
  box->setFocus();
  QTRY_VERIFY(box->hasFocus());

  // Forward from the box, the keyboard reaches the log and then About, Help and Quit.
  QList<QWidget*> reached;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached << QApplication::focusWidget();
  }
  QCOMPARE(reached, QList<QWidget*>({w.log, w.window->findChild<QPushButton*>("aboutButton"),
                                     w.window->findChild<QPushButton*>("helpButton"),
                                     w.window->findChild<QPushButton*>("quitButton")}));
  // And back: Shift+Tab from the log lands in the box again.
  w.log->setFocus();
  QTest::keyClick(w.log, Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), box);
  QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
  QVERIFY(QApplication::focusWidget() != box);
  QCOMPARE(box->toPlainText(), command);
}

void WindowTests::windowKeepsItsSizeAndTheLogTakesTheRest_data() {
  QTest::addColumn<bool>("details");
  QTest::newRow("options hidden") << false;
  QTest::newRow("options shown") << true;
}

void WindowTests::windowKeepsItsSizeAndTheLogTakesTheRest() {
  QFETCH(bool, details);
  Window w;
  pSettings->setValue("ShowDetails", details);
  w.open();
  w.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
  // The command-line boxes appear as the tabs become complete; the window stays as it was made.
  w.completeEncoderTab();
  w.dec<QLineEdit>("watermarkedFileEdit")->setText("/m/rec.wav");
  w.enc<QPushButton>("detailsButton")->click();
  w.enc<QPushButton>("detailsButton")->click();
  QApplication::processEvents();
  QCOMPARE(w.window->size(), QSize(600, 500));
  QVERIFY(w.log->height() >= w.log->minimumSizeHint().height());

  // Height added to the window goes to the log alone, once the tabs show everything.
  QWidget* tabs = w.encoder->parentWidget();
  while (!qobject_cast<QTabWidget*>(tabs)) tabs = tabs->parentWidget();
  w.window->resize(600, 1000);
  QTRY_COMPARE(w.window->height(), 1000);
  QApplication::processEvents();
  QVERIFY(w.encoder->height() >= w.encoder->sizeHint().height());
  const int tabHeight = tabs->height();
  const int logHeight = w.log->height();
  w.window->resize(600, 1100);
  QTRY_COMPARE(w.window->height(), 1100);
  QApplication::processEvents();
  QCOMPARE(tabs->height(), tabHeight);
  QCOMPARE(w.log->height(), logHeight + 100);
}

QTEST_MAIN(WindowTests)
#include "test_window.moc"
