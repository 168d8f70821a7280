#pragma once
// What was dropped on a window: one local file, or the reason it is refused
// (nothing that is a file, several files, a folder).

#include <QString>
#include <variant>

class QMimeData;

namespace glyphmill {

struct DropRefusal {
  QString text;
};

// `what` names the kind of file the window takes ("picture", "palette file").
std::variant<QString, DropRefusal> DroppedFile(const QMimeData& data, const QString& what);

}  // namespace glyphmill
