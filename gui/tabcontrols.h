// Building blocks that the Encoder and Decoder tabs share.
#pragma once

#include <QString>

class ConsoleProcess;
class DoubleLineEdit;
class DoubleSlider;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QObject;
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
// The "High capacity" row: its label, the check box checkBoxName (the label's buddy, with the tool
// tip, none when empty), a stretch and the More/Less options button "detailsButton"; under the row
// the container "detailsWidget" of the optional parameters. Returns the container's column
// (no margins), which the tab fills with its option rows.
QBoxLayout* addHighCapacityAndDetails(QBoxLayout* layout, QWidget* parent, const QString& checkBoxName,
                                      const QString& checkBoxToolTip, QCheckBox*& checkBox,
                                      QPushButton*& detailsButton, QWidget*& detailsWidget);
// The More/Less options button and the visibility of the optional parameters.
void applyDetailsVisibility(QPushButton* detailsButton, QWidget* detailsWidget, bool show);
// A change of a shared option on a tab: shown in the tab's slider and number field, given to the
// driver through setter and stored under key. True when sender is that slider or field, that is
// when the change is the tab's own and goes on to the other tab.
bool applySharedOption(DoubleSlider* slider, DoubleLineEdit* edit, double value, ConsoleProcess* driver,
                       void (ConsoleProcess::*setter)(double), const char* key, const QObject* sender);
// The foot of a tab, in this order: the run button buttonName (disabled, with its text and tool
// tip), the status label "statusLabel" and the editable command-line box "commandLineEdit", which
// shows every command line the driver builds. The box wraps anywhere and is exactly 60 pixels
// high; Tab and Shift+Tab move the focus on, as in every other field, instead of typing a tab
// into the command.
void addRunControls(QBoxLayout* layout, QWidget* parent, const QString& buttonText, const QString& buttonName,
                    const QString& toolTip, ConsoleProcess* driver, QPushButton*& button, QLabel*& statusLabel,
                    QTextEdit*& commandLineEdit);
// A driver's status on the tab's foot: text bold and centred in the status label; the command box
// shown and the run button enabled exactly when ready.
void showRunStatus(const QString& text, bool ready, QPushButton* button, QLabel* statusLabel,
                   QTextEdit* commandLineEdit);
