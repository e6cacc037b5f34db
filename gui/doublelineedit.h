// A line edit holding one decimal number in a range; an out-of-range entry is clamped when the
// edit is finished.
#pragma once

#include <QDoubleValidator>
#include <QLineEdit>

class FixingDoubleValidator;

class DoubleLineEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(double bottom READ bottom WRITE setBottom)
  Q_PROPERTY(double top READ top WRITE setTop)
  Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
  Q_PROPERTY(QDoubleValidator::Notation notation READ notation WRITE setNotation)
  Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)

 public:
  explicit DoubleLineEdit(QWidget* parent);

  virtual void setRange(double bottom, double top, int decimals);
  double bottom() const;
  double top() const;
  int decimals() const;
  QDoubleValidator::Notation notation() const;
  void setBottom(double bottom);
  void setTop(double top);
  void setDecimals(int decimals);
  void setNotation(QDoubleValidator::Notation notation);
  // The text as a number; 0 when it is none.
  double value() const;

 signals:
  void valueChanged(double);

 public slots:
  // Shows x with decimals() decimals; neither checks the range nor emits.
  void setValue(double x);

 private slots:
  void onEditingFinished();

 private:
  FixingDoubleValidator* validator;
};
