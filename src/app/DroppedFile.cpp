/*
 * Checks a drop step by step, from its list of URLs to the file on disk, and the first check that
 * fails decides the message.
 */
#include "app/DroppedFile.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace glyphmill {

std::variant<QString, DropRefusal> DroppedFile(const QMimeData& data, const QString& what) {
  const QList<QUrl> urls = data.urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) {
    return DropRefusal{"Only a " + what + " can be dropped here."};
  }
  // Only the first URL was tested above, so a web link followed by a file gets the other message.
  if (urls.size() > 1) {
    return DropRefusal{"Drop one " + what + " at a time."};
  }
  const QString path = urls.front().toLocalFile();
  const QFileInfo file(path);
  if (file.isDir()) {
    return DropRefusal{"'" + file.fileName() + "' is a folder: drop one " + what + "."};
  }
  if (!file.exists()) {
    return DropRefusal{"'" + file.fileName() + "' is not there any more."};
  }
  return path;
}

}  // namespace glyphmill
