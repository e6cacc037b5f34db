#include "fixingdoublevalidator.h"

FixingDoubleValidator::FixingDoubleValidator(QObject* parent) : QDoubleValidator(parent) {
  // The texts are written and read in "C" form (QString::number, toDouble), whatever the locale.
  setLocale(QLocale::c());
}

void FixingDoubleValidator::fixup(QString& text) const {
  bool isNumber = false;
  double value = text.toDouble(&isNumber);
  if (!isNumber)
    value = 0;
  else if (value < bottom())
    value = bottom();
  else if (value > top())
    value = top();
  text = QString::number(value, 'f', decimals());
}
