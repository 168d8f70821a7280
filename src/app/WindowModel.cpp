#include "app/WindowModel.h"

#include <QFileInfo>

namespace glyphmill {

void WindowModel::Load(Picture input, std::optional<LoadedClip> clip, const QString& fileName) {
  clip_ = std::move(clip);
  const QString stem = QFileInfo(fileName).completeBaseName();
  pictureName_ = stem.isEmpty() ? "screen" : stem.toStdString();
  Change(kInput, [&input](WindowState& state) {
    state.input = std::move(input);
    state.loaded = true;
  });
}

}  // namespace glyphmill
