// A line edit that takes the path of a local file dragged onto it.
#pragma once

#include <QLineEdit>

class FileLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  FileLineEdit(QWidget* parent, bool acceptDrops);

 signals:
  void fileNameDroped(QString);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};
