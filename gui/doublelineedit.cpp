/*
 * Joins a line edit to a validator and turns a finished edit into a numeric signal. The validator
 * holds the range, decimals and notation, and the text is the only store of the value.
 */
#include "doublelineedit.h"

#include "fixingdoublevalidator.h"

DoubleLineEdit::DoubleLineEdit(QWidget* parent) : QLineEdit(parent), validator(new FixingDoubleValidator(this)) {
  // Standard notation rules out exponents such as "1e3".
  validator->setNotation(QDoubleValidator::StandardNotation);
  setValidator(validator);
  connect(this, &QLineEdit::editingFinished, this, &DoubleLineEdit::onEditingFinished);
}

void DoubleLineEdit::setRange(double bottom, double top, int decimals) { validator->setRange(bottom, top, decimals); }
double DoubleLineEdit::bottom() const { return validator->bottom(); }
double DoubleLineEdit::top() const { return validator->top(); }
int DoubleLineEdit::decimals() const { return validator->decimals(); }
QDoubleValidator::Notation DoubleLineEdit::notation() const { return validator->notation(); }
void DoubleLineEdit::setBottom(double bottom) { validator->setBottom(bottom); }
void DoubleLineEdit::setTop(double top) { validator->setTop(top); }
void DoubleLineEdit::setDecimals(int decimals) { validator->setDecimals(decimals); }
void DoubleLineEdit::setNotation(QDoubleValidator::Notation notation) { validator->setNotation(notation); }

// Reads a decimal point whatever the locale, matching what QString::number writes in setValue.
double DoubleLineEdit::value() const { return text().toDouble(); }

void DoubleLineEdit::setValue(double x) { setText(QString::number(x, 'f', decimals())); }

// Return emits this even if the text is unchanged, so receivers must accept repeats.
void DoubleLineEdit::onEditingFinished() { emit valueChanged(value()); }
