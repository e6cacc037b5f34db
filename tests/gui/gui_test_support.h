// Helpers of the front-end tests: a private program folder with its own settings file, stand-ins
// for the console programs, and a closer for modal message boxes.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

// Points applicationDir and pSettings at a fresh temporary folder for the lifetime of the object.
class TestApplicationDir {
 public:
  TestApplicationDir();
  ~TestApplicationDir();
  QString path() const { return dir.path(); }
  QString settingsFile() const { return dir.path() + "/snvl_gui.ini"; }

  // Writes shell scripts under the names the drivers look for on this system. Each prints its
  // arguments as "arg<...>" lines, then the bytes of $FAKE_OUTPUT_FILE, crashes when
  // $FAKE_CRASH is 1 and exits with $FAKE_EXIT (default 0).
  void writeFakeEncoder() const;
  void writeFakeDecoder() const;
  void writeFakeProgram(const QString& name) const;

 private:
  QTemporaryDir dir;
};

// Closes every message box that opens while it exists, remembering what it showed.
class BoxCloser {
 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
  };

  BoxCloser();
  QList<Box> boxes;

 private:
  QTimer timer;
};

// Sets the environment that the stand-in programs read; removes it again on destruction.
class FakeRun {
 public:
  FakeRun(int exitCode, const QByteArray& output = QByteArray(), bool crash = false);
  ~FakeRun();

 private:
  QTemporaryDir dir;
};

// The name of a console program as the drivers look for it on this system (".../name").
QString consoleProgramName(bool encoder);
