/*
 * Finds the console program, keeps its run as one command-line string and relays what it prints.
 * The setters store a value and call the subclass's createCommandLine, which joins program,
 * quoteArgument and modeSwitches into commandLine; startCommandLine later splits that string into
 * arguments again. Text given to setCommandLine therefore lasts only until another setter rebuilds
 * the line.
 */
#include "consoleprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStringList>

#ifdef Q_OS_WIN
#include <QProcessEnvironment>
#else
#include <sys/utsname.h>

#include <cstring>
#endif

#include "appglobals.h"
#include "sharedoptions.h"

ConsoleProcess::ConsoleProcess(const QString& name64, const QString& name32, QObject* parent)
    : QProcess(parent) {
  programMissing = true;
  if (isSystem64Bit()) {
    program = applicationDir + name64;
    programMissing = !QFileInfo(program).isExecutable();
  }
  // Also taken when the 64-bit program is not executable. If neither is, program keeps the 32-bit
  // path and programMissing stays true for connectNotify.
  if (programMissing) {
    program = applicationDir + name32;
    programMissing = !QFileInfo(program).isExecutable();
  }
  program = QDir::toNativeSeparators(program);
  // createCommandLine is still pure virtual during this constructor, so the line holds just the
  // program until the subclass rebuilds it.
  commandLine = quoteArgument(program);
  connect(this, &QProcess::readyRead, this, &ConsoleProcess::onReadyRead);
}

bool ConsoleProcess::isSystem64Bit() {
#ifdef Q_OS_WIN
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (environment.value("PROCESSOR_ARCHITECTURE") != "x86") return true;
  // A 32-bit process on 64-bit Windows sees "x86" and this second variable.
  return environment.contains("PROCESSOR_ARCHITEW6432");
#else
  struct utsname name;
  return uname(&name) == 0 && std::strcmp(name.machine, "x86_64") == 0;
#endif
}

QString ConsoleProcess::quoteArgument(const QString& text) {
  QString escaped = text;
  // For example a"b becomes "a"""b" once the outer quotes are on.
  escaped.replace('"', "\"\"\"");
  return '"' + escaped + '"';
}

QString ConsoleProcess::formatNumber(double value) { return QString("%1").arg(value); }

void ConsoleProcess::connectNotify(const QMetaMethod& signal) {
  QProcess::connectNotify(signal);
  // A receiver of start failures learns of a missing program as soon as it connects.
  if (programMissing && signal == QMetaMethod::fromSignal(&QProcess::errorOccurred))
    emit errorOccurred(QProcess::FailedToStart);
}

QString ConsoleProcess::modeSwitches() const {
  // Every switch brings its own leading space, so callers append the result as it is.
  QString switches;
  if (highCapacity) switches += " -high_capacity";
  if (!sameOptionValue(density, kDensityDefault)) switches += " -density=" + formatNumber(density);
  if (!sameOptionValue(aggressiveness, defaultAggressiveness(highCapacity)))
    switches += " -aggressiveness=" + formatNumber(aggressiveness);
  return switches;
}

void ConsoleProcess::setHighCapacity(bool HighCapacity) {
  // aggressiveness keeps its value, but modeSwitches now compares it with the other mode's
  // default, so its switch can appear or vanish.
  highCapacity = HighCapacity;
  createCommandLine();
}

void ConsoleProcess::setDensity(double NewDensity) {
  // A value out of range, or NaN, leaves the old density in place; the line is rebuilt either way.
  if (NewDensity >= kDensityMinimum && NewDensity <= kDensityMaximum) density = NewDensity;
  createCommandLine();
}

void ConsoleProcess::setAggressiveness(double NewAggressiveness) {
  if (NewAggressiveness >= kAggressivenessMinimum && NewAggressiveness <= kAggressivenessMaximum)
    aggressiveness = NewAggressiveness;
  createCommandLine();
}

void ConsoleProcess::setCommandLine(QString NewCommandLine) { commandLine = NewCommandLine; }

void ConsoleProcess::startCommandLine() {
  setProcessChannelMode(QProcess::MergedChannels);
  // Split as QProcess::startCommand does, but an emptied command still ends in FailedToStart
  // (startCommand would only warn, and the window would wait for a run that never comes).
  QStringList arguments = QProcess::splitCommand(commandLine);
  const QString executable = arguments.isEmpty() ? QString() : arguments.takeFirst();
  QProcess::start(executable, arguments, QIODevice::ReadWrite);
  // Waits at most 30 seconds and drops the result; a failed start is reported through
  // errorOccurred.
  waitForStarted(30000);
}

void ConsoleProcess::onReadyRead() {
  // A piece without its line feed stays buffered until the rest arrives.
  while (canReadLine()) {
    QByteArray line = readLine();
    const int nul = line.indexOf('\0');
    if (nul >= 0)
      line.truncate(nul);
    else
      line.chop(1);  // the line feed; a carriage return before it stays
    emit newOutputAvailable(QString::fromLatin1(line));
  }
}
