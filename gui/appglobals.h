// Process-wide state of the front-end and the one way every settings key is read.
#pragma once

#include <QString>

class QSettings;
class EncoderProcess;
class DecoderProcess;

// Directory of the running front-end, "/" separated, no trailing separator.
extern QString applicationDir;
// snvl_gui.ini next to the program; owned by the application object.
extern QSettings* pSettings;
// The two drivers, children of the main window.
extern EncoderProcess* pEncoderProcess;
extern DecoderProcess* pDecoderProcess;

// A key missing from the settings file reads as the given default; a stored value is converted
// without checking the conversion.
int readSettingInt(const QString& key, int fallback);
double readSettingDouble(const QString& key, double fallback);
bool readSettingBool(const QString& key, bool fallback);
QString readSettingString(const QString& key, const QString& fallback = QString());
