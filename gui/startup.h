// Start-up of the front-end between the application object and the main window.
#pragma once

class QTranslator;

// Sets applicationDir, the application's names, installs the translator, opens the settings
// file next to the program (never relative to the working directory) and sets the window icon.
void initApplication(QTranslator& translator);
