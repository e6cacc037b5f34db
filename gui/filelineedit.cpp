#include "filelineedit.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

FileLineEdit::FileLineEdit(QWidget* parent, bool acceptDrops) : QLineEdit(parent) { setAcceptDrops(acceptDrops); }

void FileLineEdit::dragEnterEvent(QDragEnterEvent* e) {
  const QMimeData* mime = e->mimeData();
  e->ignore();
  if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return;
  const QString path = mime->urls().first().toLocalFile();
  // Only an existing regular file; folders and other URLs are refused.
  if (!path.isEmpty() && QFileInfo(path).isFile()) e->acceptProposedAction();
}

void FileLineEdit::dropEvent(QDropEvent* e) {
  const QMimeData* mime = e->mimeData();
  if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) return;
  const QString path = QDir::toNativeSeparators(mime->urls().first().toLocalFile());
  setText(path);
  emit fileNameDroped(path);
}
