/*
 * Defines the front-end's shared objects and the typed readers of its settings. Each reader asks
 * for the key first, so the fallback covers only an absent key: stored text that is no number
 * reads as 0. pSettings must be set before the first read.
 */
#include "appglobals.h"

#include <QSettings>

QString applicationDir;
QSettings* pSettings = nullptr;
EncoderProcess* pEncoderProcess = nullptr;
DecoderProcess* pDecoderProcess = nullptr;

int readSettingInt(const QString& key, int fallback) {
  return pSettings->contains(key) ? pSettings->value(key).toInt() : fallback;
}

double readSettingDouble(const QString& key, double fallback) {
  return pSettings->contains(key) ? pSettings->value(key).toDouble() : fallback;
}

bool readSettingBool(const QString& key, bool fallback) {
  return pSettings->contains(key) ? pSettings->value(key).toBool() : fallback;
}

QString readSettingString(const QString& key, const QString& fallback) {
  return pSettings->contains(key) ? pSettings->value(key).toString() : fallback;
}
