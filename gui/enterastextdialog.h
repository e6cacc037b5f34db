// "Convert text to hex": a short text becomes a payload of a chosen number of bytes, each
// character written as a 5-, 6- or 7-bit code of one of the text alphabets.
#pragma once

#include <QDialog>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class EnterAsTextDialog : public QDialog {
  Q_OBJECT

 public:
  EnterAsTextDialog(int maxNumOfBytes, QWidget* parent);
  ~EnterAsTextDialog() override;

 signals:
  void HEXGenerated(QString hex);
  void numOfBytesChanged(uint n);

 private slots:
  void onTranslationTableSelected(int table);
  void onNumOfBytesChanged(int n);
  void generateHEX(QString text);
  void onFinished();

 private:
  // Installs the validator of n bytes under alphabet table only when the current text fits it.
  bool installTextValidator(int numOfBytes, int table);
  void doesNotFitWarning(int numOfBytes, int table);
  void showTranslationTable(int table);
  void createNumOfBytesWidgets(QBoxLayout* layout);
  void createTextWidgets(QBoxLayout* layout);
  void createHEXWidgets(QBoxLayout* layout);
  void createTranslationTableWidgets(QBoxLayout* layout);

  int maxNumOfBytes;
  int numOfBytes = 0;
  int translationTable = 1;
  QLineEdit* textEdit;
  QLineEdit* hexEdit;
  QSpinBox* numOfBytesBox;
  QComboBox* translationTableBox;
  QLabel* symbolsLabel;
  QPushButton* closeButton;
};
