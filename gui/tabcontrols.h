// Building blocks that the Encoder and Decoder tabs share.
#pragma once

#include <QString>

class DoubleLineEdit;
class DoubleSlider;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

// A number as labels and tool tips write it: fixed point, field width 1.
QString fixedNumber(double value, int decimals);
// Bold, centred status text.
QString statusLabelText(const QString& text);

// A label over a slider and number field pair for one decimal value (the slider is the buddy);
// the tool tip goes on all three.
void addDoubleControls(QBoxLayout* layout, QWidget* parent, const QString& labelText, const QString& toolTip,
                       int decimals, double minimum, double maximum, DoubleSlider*& slider, DoubleLineEdit*& edit);
// The density controls of a tab: "densitySlider" and "densityEdit" over the shared range.
void addDensityControls(QBoxLayout* layout, QWidget* parent, const QString& toolTip, DoubleSlider*& slider,
                        DoubleLineEdit*& edit);
// The aggressiveness controls of a tab: "aggressivenessSlider" and "aggressivenessEdit".
void addAggressivenessControls(QBoxLayout* layout, QWidget* parent, const QString& toolTip, DoubleSlider*& slider,
                               DoubleLineEdit*& edit);
// A label over a path field and a folder button beside it (the field is the label's buddy);
// the tool tip goes on all three. Returns the button, for the caller's browse slot.
QPushButton* addPathRow(QBoxLayout* layout, QWidget* parent, const QString& labelText, QLineEdit* edit,
                        const QString& toolTip);
// The More/Less options button and the visibility of the optional parameters.
void applyDetailsVisibility(QPushButton* detailsButton, QWidget* detailsWidget, bool show);
// The editable command-line box: wraps anywhere, exactly 60 pixels high. Tab and Shift+Tab move
// the focus on, as in every other field, instead of typing a tab into the command.
QTextEdit* createCommandLineEdit(QWidget* parent);
