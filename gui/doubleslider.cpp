/*
 * Converts between decimal values and the slider's integer positions.
 */
#include "doubleslider.h"

#include <cmath>

DoubleSlider::DoubleSlider(unsigned int decimals_, QWidget* parent) : QSlider(parent), decimals(decimals_) {
  setTickInterval(1);
  connect(this, &QSlider::valueChanged, this, &DoubleSlider::onValueChanged);
}

double DoubleSlider::scale() const { return std::pow(10.0, decimals); }

// Plain truncation would lose a step: 0.29 * 100 gives 28.999..., which must become 29.
int DoubleSlider::toInt(double x) const { return static_cast<int>(std::floor(x * scale() + 0.5)); }
