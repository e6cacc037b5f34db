// What both drivers of the console programs share: finding the program next to the front-end,
// the mode switches, quoting, running the command line and relaying the output line by line.
#pragma once

#include <QProcess>
#include <QString>

#include "sharedoptions.h"

class ConsoleProcess : public QProcess {
  Q_OBJECT

 public:
  // One argument between double quotes, every double quote inside written as three, so that
  // QProcess::splitCommand gives back exactly this one argument.
  static QString quoteArgument(const QString& text);
  // A switch value: QString::arg(double), six significant digits, "." as separator.
  static QString formatNumber(double value);
  static bool isSystem64Bit();

  double Density() const { return density; }
  double Aggressiveness() const { return aggressiveness; }

  // The rebuild of the command line; every setter but setCommandLine ends in it.
  virtual void createCommandLine() = 0;

 signals:
  void newOutputAvailable(QString Output);
  void newCommandLine(QString CommandLine);

 public slots:
  void setHighCapacity(bool HighCapacity);
  void setDensity(double NewDensity);
  void setAggressiveness(double NewAggressiveness);
  void setCommandLine(QString NewCommandLine);

 protected:
  // name64 and name32 are appended to applicationDir; on a 64-bit system name64 is tried first.
  ConsoleProcess(const QString& name64, const QString& name32, QObject* parent);

  void connectNotify(const QMetaMethod& signal) override;
  // " -high_capacity", " -density=" and " -aggressiveness=", each left out at its default.
  QString modeSwitches() const;
  // Runs commandLine with merged output channels; blocks until the child has started.
  void startCommandLine();

  bool highCapacity = false;
  double density = kDensityDefault;
  double aggressiveness = kAggressivenessNormalDefault;
  QString program;
  QString commandLine;
  bool programMissing = false;

 private slots:
  void onReadyRead();
};
