/*
 * Wraps a tab's contents in a frameless area that scrolls vertically, and derives its size hints
 * from those contents.
 */
#include "scrollingtabpage.h"

#include <QScrollBar>

ScrollingTabPage::ScrollingTabPage(QWidget* contents, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setWidget(contents);
  // The tab's own background shows through, as on a page without scrolling.
  viewport()->setAutoFillBackground(false);
  // This has to follow setWidget, which switches the widget's background filling on.
  contents->setAutoFillBackground(false);
}

QSize ScrollingTabPage::sizeHint() const {
  const int frame = 2 * frameWidth();
  return widget()->sizeHint() + QSize(frame, frame);
}

QSize ScrollingTabPage::minimumSizeHint() const {
  // The bar's width is counted even while the bar is hidden: without a horizontal bar, contents
  // squeezed by it would be cut off.
  const int width = widget()->minimumSizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
  return QSize(width, QScrollArea::minimumSizeHint().height());
}
