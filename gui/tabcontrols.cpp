/*
 * Builds and updates the rows of widgets that both tabs have in common. The add functions create
 * widgets under the given parent and append them to the caller's layout, so the order of the calls
 * is the order on the tab. Afterwards applyDetailsVisibility, showRunStatus and applySharedOption
 * keep those widgets in step with the tab's state. applySharedOption also writes to the settings,
 * so pSettings must exist by then.
 */
#include "tabcontrols.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTextEdit>

#include "appglobals.h"
#include "consoleprocess.h"
#include "doublelineedit.h"
#include "doubleslider.h"
#include "sharedoptions.h"

// A plain %1 formats in the C locale, so the result has a decimal point on every system: 0.5 with
// 2 decimals gives 0.50.
QString fixedNumber(double value, int decimals) { return QString("%1").arg(value, 1, 'f', decimals); }

// The text becomes part of HTML, so a caller has to escape ampersands and angle brackets that
// should appear literally.
QString statusLabelText(const QString& text) { return "<b><center>" + text + "</center></b>"; }

// Slider and field are neither connected to each other nor given a value here; applySharedOption
// later sets both to the same value.
void addDoubleControls(QBoxLayout* layout, QWidget* parent, const QString& labelText, const QString& toolTip,
                       int decimals, double minimum, double maximum, DoubleSlider*& slider, DoubleLineEdit*& edit) {
  slider = new DoubleSlider(static_cast<unsigned int>(decimals), parent);
  slider->setOrientation(Qt::Horizontal);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setMinimumDouble(minimum);
  slider->setMaximumDouble(maximum);
  slider->setToolTip(toolTip);
  edit = new DoubleLineEdit(parent);
  edit->setNotation(QDoubleValidator::StandardNotation);
  edit->setRange(minimum, maximum, decimals);
  edit->setMaximumWidth(50);
  edit->setToolTip(toolTip);
  QLabel* label = new QLabel(labelText, parent);
  label->setBuddy(slider);
  label->setToolTip(toolTip);
  layout->addWidget(label);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(slider);
  row->addWidget(edit);
  layout->addLayout(row);
}

void addDensityControls(QBoxLayout* layout, QWidget* parent, const QString& toolTip, DoubleSlider*& slider,
                        DoubleLineEdit*& edit) {
  // The default in the label comes from the shared constant, so the two cannot drift apart; at
  // present it reads "(default 1.0)".
  const QString label = QCoreApplication::translate("Tabs", "Watermarking density ") +
                        QCoreApplication::translate("Tabs", "(default %1)").arg(fixedNumber(kDensityDefault, 1));
  addDoubleControls(layout, parent, label, toolTip, kDensityDecimals, kDensityMinimum, kDensityMaximum, slider, edit);
  // The names can be set just now, because addDoubleControls creates the widgets. Both tabs use
  // the same names, so a lookup by name has to start from one tab.
  slider->setObjectName("densitySlider");
  edit->setObjectName("densityEdit");
}

void addAggressivenessControls(QBoxLayout* layout, QWidget* parent, const QString& toolTip, DoubleSlider*& slider,
                               DoubleLineEdit*& edit) {
  // One arg call with both numbers fills %1 and %2 in a single pass, giving 1.5 for normal mode
  // and 1.0 for high capacity.
  const QString label =
      QCoreApplication::translate("Tabs", "Watermarking aggressiveness ") +
      QCoreApplication::translate("Tabs", "(default %1 in 'normal' mode and %2 in 'high capacity')")
          .arg(fixedNumber(kAggressivenessNormalDefault, 1), fixedNumber(kAggressivenessHighCapacityDefault, 1));
  addDoubleControls(layout, parent, label, toolTip, kAggressivenessDecimals, kAggressivenessMinimum,
                    kAggressivenessMaximum, slider, edit);
  slider->setObjectName("aggressivenessSlider");
  edit->setObjectName("aggressivenessEdit");
}

// The path field is made by the caller and is just placed here, while the label and the button are
// created.
QPushButton* addPathRow(QBoxLayout* layout, QWidget* parent, const QString& labelText, QLineEdit* edit,
                        const QString& toolTip) {
  QLabel* label = new QLabel(labelText, parent);
  QPushButton* button = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), parent);
  label->setBuddy(edit);
  // The casts give the braced list a single element type; with three different pointer types the
  // loop would not compile.
  for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(button)})
    w->setToolTip(toolTip);
  layout->addWidget(label);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(button);
  layout->addLayout(row);
  return button;
}

// The button gets no text or icon here and the container is not hidden, so applyDetailsVisibility
// has to run before the tab is shown.
QBoxLayout* addHighCapacityAndDetails(QBoxLayout* layout, QWidget* parent, const QString& checkBoxName,
                                      const QString& checkBoxToolTip, QCheckBox*& checkBox,
                                      QPushButton*& detailsButton, QWidget*& detailsWidget) {
  QLabel* label = new QLabel(QCoreApplication::translate("Tabs", "High capacity"), parent);
  checkBox = new QCheckBox(parent);
  checkBox->setObjectName(checkBoxName);
  checkBox->setToolTip(checkBoxToolTip);
  label->setBuddy(checkBox);
  detailsButton = new QPushButton(parent);
  detailsButton->setObjectName("detailsButton");
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(checkBox);
  row->addStretch();
  row->addWidget(detailsButton);
  layout->addLayout(row);

  detailsWidget = new QWidget(parent);
  detailsWidget->setObjectName("detailsWidget");
  QVBoxLayout* detailsLayout = new QVBoxLayout;
  // Without margins the option rows line up with the tab's other rows.
  detailsLayout->setContentsMargins(0, 0, 0, 0);
  detailsWidget->setLayout(detailsLayout);
  layout->addWidget(detailsWidget);
  return detailsLayout;
}

void applyDetailsVisibility(QPushButton* detailsButton, QWidget* detailsWidget, bool show) {
  // Both icons are fetched once, at the first call, so a later change of style does not reach
  // them.
  static const QIcon moreIcon = QApplication::style()->standardIcon(QStyle::SP_ArrowDown);
  static const QIcon lessIcon = QApplication::style()->standardIcon(QStyle::SP_ArrowUp);
  if (show) {
    detailsButton->setText(QCoreApplication::translate("Tabs", "Less options"));
    detailsButton->setToolTip(QCoreApplication::translate("Tabs", "Hide optional parameters."));
    detailsButton->setIcon(lessIcon);
  } else {
    detailsButton->setText(QCoreApplication::translate("Tabs", "More options"));
    detailsButton->setToolTip(QCoreApplication::translate("Tabs", "Show optional parameters."));
    detailsButton->setIcon(moreIcon);
  }
  detailsWidget->setVisible(show);
}

// Both widgets are set even if one of them is the sender, so that the pair shows one value. The
// result keeps two tabs from echoing each other: on the tab where the change was made it is true
// and the value is passed on; on the other tab sender is a foreign widget, the result is false and
// the passing stops. sender is compared but not dereferenced, so null simply gives false.
bool applySharedOption(DoubleSlider* slider, DoubleLineEdit* edit, double value, ConsoleProcess* driver,
                       void (ConsoleProcess::*setter)(double), const char* key, const QObject* sender) {
  slider->setValueDouble(value);
  edit->setValue(value);
  (driver->*setter)(value);
  pSettings->setValue(key, value);
  return sender == slider || sender == edit;
}

void addRunControls(QBoxLayout* layout, QWidget* parent, const QString& buttonText, const QString& buttonName,
                    const QString& toolTip, ConsoleProcess* driver, QPushButton*& button, QLabel*& statusLabel,
                    QTextEdit*& commandLineEdit) {
  button = new QPushButton(buttonText, parent);
  button->setObjectName(buttonName);
  // Stays disabled until showRunStatus is called with ready set.
  button->setEnabled(false);
  button->setToolTip(toolTip);
  layout->addWidget(button);
  statusLabel = new QLabel(parent);
  statusLabel->setObjectName("statusLabel");
  layout->addWidget(statusLabel);
  commandLineEdit = new QTextEdit(parent);
  commandLineEdit->setObjectName("commandLineEdit");
  // Pasted text loses its formatting, so the box holds a plain command.
  commandLineEdit->setAcceptRichText(false);
  commandLineEdit->setWordWrapMode(QTextOption::WrapAnywhere);
  commandLineEdit->setReadOnly(false);
  commandLineEdit->setTabChangesFocus(true);
  commandLineEdit->setMinimumHeight(60);
  commandLineEdit->setMaximumHeight(60);
  layout->addWidget(commandLineEdit);
  // A new command line replaces the whole box, including anything the user has typed there.
  QObject::connect(driver, &ConsoleProcess::newCommandLine, commandLineEdit, &QTextEdit::setPlainText);
}

// Hiding the box leaves its text in place, so the same command is back when ready returns, unless
// the driver has sent a new one meanwhile.
void showRunStatus(const QString& text, bool ready, QPushButton* button, QLabel* statusLabel,
                   QTextEdit* commandLineEdit) {
  statusLabel->setText(statusLabelText(text));
  commandLineEdit->setVisible(ready);
  button->setEnabled(ready);
}
