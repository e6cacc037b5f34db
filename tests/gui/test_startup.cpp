// Start-up as main does it: the settings file lies next to the program whatever the working
// directory, the application is named and has its icon, and the window's keys reach the file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "appglobals.h"
#include "gui_test_support.h"
#include "mainwindow.h"
#include "startup.h"

class StartupTests : public QObject {
  Q_OBJECT

 private slots:
  void settingsFileNextToTheProgram();
};

void StartupTests::settingsFileNextToTheProgram() {
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString iniFile = programDir + "/snvl_gui.ini";
  QFile::remove(iniFile);
  QTemporaryDir elsewhere;
  const QString previous = QDir::currentPath();
  QVERIFY(QDir::setCurrent(elsewhere.path()));

  QTranslator translator;
  initApplication(translator);
  QCOMPARE(applicationDir, programDir);
  QCOMPARE(pSettings->fileName(), iniFile);
  QCOMPARE(pSettings->format(), QSettings::IniFormat);
  QCOMPARE(QCoreApplication::applicationName(), QString("Sonaveil GUI"));
  QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>({QSize(32, 32)}));

  {
    // No console programs lie next to this test program: both are reported and closed.
    BoxCloser boxes;
    MainWindow window(nullptr);
    QCOMPARE(boxes.boxes.size(), 2);
    window.show();
  }
  QVERIFY(QFile::exists(iniFile));
  QVERIFY(!QFile::exists(elsewhere.path() + "/snvl_gui.ini"));
  QSettings stored(iniFile, QSettings::IniFormat);
  QCOMPARE(stored.value("MainWindow/width").toInt(), 600);
  QCOMPARE(stored.value("MainWindow/height").toInt(), 500);
  QCOMPARE(stored.value("Decoder/WatermarkLenght").toInt(), 4);
  QCOMPARE(stored.value("HighCapacity").toBool(), false);
  QCOMPARE(stored.value("Decoder/FFmpegPath").toString(), QDir::toNativeSeparators(programDir + "/ffmpeg"));

  QDir::setCurrent(previous);
  QFile::remove(iniFile);
}

QTEST_MAIN(StartupTests)
#include "test_startup.moc"
