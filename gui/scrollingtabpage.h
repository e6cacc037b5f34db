// A tab page that scrolls its contents when the window is too low for them, so that a tab that
// shows more controls never forces the window to grow.
#pragma once

#include <QScrollArea>

class ScrollingTabPage : public QScrollArea {
  Q_OBJECT

 public:
  // Takes over contents; the page has no frame and no focus of its own.
  ScrollingTabPage(QWidget* contents, QWidget* parent);

  // The whole contents, so that a window with room to spare shows them without a scroll bar.
  QSize sizeHint() const override;
  // As narrow as the contents allow next to a scroll bar; in height, only the scroll area's own.
  QSize minimumSizeHint() const override;
};
