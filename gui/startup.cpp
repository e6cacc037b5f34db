/*
 * Sets up the application-wide state that the window relies on: names, translator, settings and
 * icon.
 */
#include "startup.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include "appglobals.h"

namespace {
const char kMakerHost[] = "sonaveil.example";
}

void initApplication(QTranslator& translator) {
  applicationDir = QCoreApplication::applicationDirPath();
  QCoreApplication::setOrganizationName(kMakerHost);
  QCoreApplication::setOrganizationDomain(kMakerHost);
  QCoreApplication::setApplicationName("Sonaveil GUI");

  // No translation is compiled in; a failed load leaves every text as written.
  (void)translator.load(":/translations/" + QLocale::system().name(), QString(), QString(), QString());
  QCoreApplication::installTranslator(&translator);

  // applicationDir must be set by now, since the path is built from it. qApp is the parent, so the
  // object is deleted with the application.
  pSettings = new QSettings(applicationDir + "/snvl_gui.ini", QSettings::IniFormat, qApp);

  // Resources linked from a static library need this registration before a path such as the icon's
  // can be opened.
  Q_INIT_RESOURCE(snvl_gui);
  QApplication::setWindowIcon(QIcon(":/icons/snvl_gui.png"));
}
