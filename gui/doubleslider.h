// A slider over decimal values with a fixed number of decimals: the integer position divided by
// 10^decimals.
#pragma once

#include <QSlider>

// The inherited integer interface stays usable and shares the same state: with 2 decimals, value()
// 75 is valueDouble() 0.75. Until a range is set, Qt's default of 0 to 99 means 0 to 0.99 here.
class DoubleSlider : public QSlider {
  Q_OBJECT
  Q_PROPERTY(double minimumDouble READ minimumDouble WRITE setMinimumDouble)
  Q_PROPERTY(double maximumDouble READ maximumDouble WRITE setMaximumDouble)
  Q_PROPERTY(double singleStepDouble READ singleStepDouble WRITE setSingleStepDouble)
  Q_PROPERTY(double pageStepDouble READ pageStepDouble WRITE setPageStepDouble)
  Q_PROPERTY(double valueDouble READ valueDouble WRITE setValueDouble NOTIFY valueChanged USER true)
  Q_PROPERTY(double sliderPositionDouble READ sliderPositionDouble WRITE setSliderPositionDouble)

 public:
  DoubleSlider(unsigned int decimals, QWidget* parent);

  // scale() returns a double, so this is no integer division: 15 with 1 decimal gives 1.5.
  double minimumDouble() const { return minimum() / scale(); }
  double maximumDouble() const { return maximum() / scale(); }
  double singleStepDouble() const { return singleStep() / scale(); }
  double pageStepDouble() const { return pageStep() / scale(); }
  double valueDouble() const { return value() / scale(); }
  double sliderPositionDouble() const { return sliderPosition() / scale(); }

  void setMinimumDouble(double x) { setMinimum(toInt(x)); }
  void setMaximumDouble(double x) { setMaximum(toInt(x)); }
  // A step below half a unit rounds to 0: with 1 decimal, 0.04 becomes 0.
  void setSingleStepDouble(double x) { setSingleStep(toInt(x)); }
  void setPageStepDouble(double x) { setPageStep(toInt(x)); }
  void setSliderPositionDouble(double x) { setSliderPosition(toInt(x)); }
  void setRangeDouble(double min, double max) { setRange(toInt(min), toInt(max)); }

 signals:
  // Hides the inherited valueChanged(int), which must be named through QSlider to be connected.
  void valueChanged(double);

 public slots:
  // Unlike DoubleLineEdit::setValue, this emits valueChanged when the position changes.
  void setValueDouble(double x) { setValue(toInt(x)); }

 private slots:
  void onValueChanged(int v) { emit valueChanged(v / scale()); }

 private:
  double scale() const;
  // Nearest integer position, halves rounded upwards.
  int toInt(double x) const;

  // Set once at construction; a later change would give the stored integer positions a new
  // meaning.
  unsigned int decimals;
};
