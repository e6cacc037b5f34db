// snvl_gui: desktop front-end that drives snvl_enc and snvl_dec.
#include <QApplication>
#include <QTranslator>

#include "mainwindow.h"
#include "startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTranslator translator;
  initApplication(translator);
  int exitCode;
  {
    // Destroyed before the translator and the application, while the settings still exist.
    MainWindow window(nullptr);
    window.show();
    exitCode = app.exec();
  }
  return exitCode;
}
