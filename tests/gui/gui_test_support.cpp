/*
 * Replaces the console encoder and decoder with a shell script, so that GUI code can be run
 * against chosen output, exit codes and crashes. The script is written into a temporary
 * application folder and takes its behaviour from FAKE_* environment variables, which a child
 * process inherits. A timer meanwhile records and dismisses message boxes.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QFile>
#include <QSettings>

#include "appglobals.h"
#include "consoleprocess.h"

TestApplicationDir::TestApplicationDir() {
  applicationDir = dir.path();
  delete pSettings;
  pSettings = new QSettings(settingsFile(), QSettings::IniFormat);
}

TestApplicationDir::~TestApplicationDir() {
  // Nulling the global lets the next instance's constructor delete it again harmlessly.
  delete pSettings;
  pSettings = nullptr;
  applicationDir.clear();
}

QString consoleProgramName(bool encoder) {
  // The leading slash lets callers append the name straight to a folder path, as in
  // "/snvl_enc_linux_x64" for a 64-bit encoder.
  const QString stem = encoder ? "/snvl_enc_linux_" : "/snvl_dec_linux_";
  return stem + (ConsoleProcess::isSystem64Bit() ? "x64" : "x86");
}

void TestApplicationDir::writeFakeEncoder() const { writeFakeProgram(consoleProgramName(true)); }
void TestApplicationDir::writeFakeDecoder() const { writeFakeProgram(consoleProgramName(false)); }

void TestApplicationDir::writeFakeProgram(const QString& name) const {
  QFile script(dir.path() + name);
  script.open(QIODevice::WriteOnly);
  // Arguments and output are printed before the kill, so a crashing run still delivers them but
  // never reaches its exit code.
  script.write(
      "#!/bin/sh\n"
      "for a in \"$@\"; do printf 'arg<%s>\\n' \"$a\"; done\n"
      "[ -n \"$FAKE_OUTPUT_FILE\" ] && cat \"$FAKE_OUTPUT_FILE\"\n"
      "[ \"$FAKE_CRASH\" = 1 ] && kill -SEGV $$\n"
      "exit ${FAKE_EXIT:-0}\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

BoxCloser::BoxCloser() {
  timer.setInterval(10);
  // A modal box runs its own event loop, so this timer still fires while the code under test waits
  // in it.
  QObject::connect(&timer, &QTimer::timeout, [this] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      QMessageBox* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      boxes.append({box->windowTitle(), box->text(), box->icon()});
      box->done(QMessageBox::Ok);
    }
  });
  timer.start();
}

FakeRun::FakeRun(int exitCode, const QByteArray& output, bool crash) {
  qputenv("FAKE_EXIT", QByteArray::number(exitCode));
  qputenv("FAKE_CRASH", crash ? "1" : "0");
  if (output.isEmpty()) {
    // Unset, the variable makes the script skip its cat.
    qunsetenv("FAKE_OUTPUT_FILE");
    return;
  }
  QFile file(dir.path() + "/output");
  file.open(QIODevice::WriteOnly);
  file.write(output);
  qputenv("FAKE_OUTPUT_FILE", file.fileName().toLocal8Bit());
}

FakeRun::~FakeRun() {
  qunsetenv("FAKE_EXIT");
  qunsetenv("FAKE_CRASH");
  qunsetenv("FAKE_OUTPUT_FILE");
}
