// A double validator that repairs an out-of-range entry (clamps it) instead of refusing it.
#pragma once

#include <QDoubleValidator>

class FixingDoubleValidator : public QDoubleValidator {
  Q_OBJECT

 public:
  explicit FixingDoubleValidator(QObject* parent);
  void fixup(QString& text) const override;
};
