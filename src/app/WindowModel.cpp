/*
 * Takes in a newly loaded picture and packs the current state for saving, either as the one screen
 * shown or as a request to convert the whole clip. Both packers copy from the state and leave it
 * unchanged. Loading goes through Change, so listeners hear of it.
 */
#include "app/WindowModel.h"

#include <QFile>
#include <QFileInfo>

namespace glyphmill {

void WindowModel::Load(Picture input, std::optional<LoadedClip> clip, const QString& fileName) {
  // The clip and name are replaced before Change, whose signal may reach listeners before it
  // returns; they must not see the new picture with the old clip.
  clip_ = std::move(clip);
  const QString stem = QFileInfo(fileName).completeBaseName();
  pictureName_ = stem.isEmpty() ? "screen" : stem.toStdString();
  Change(kInput, [&input](WindowState& state) {
    state.input = std::move(input);
    state.loaded = true;
  });
}

Conversion WindowModel::Screen() const {
  Conversion screen;
  screen.screens.push_back(state_.screen);
  screen.palette = state_.palette;
  screen.background = state_.background.value_or(ColourIndex(0));
  screen.counts = state_.counts.value_or(ColourCounts{});
  screen.output = state_.output;
  screen.work = state_.work;
  screen.input = state_.input;
  return screen;
}

ClipRequest WindowModel::ClipToConvert() const {
  ClipRequest request;
  request.file = QFile::encodeName(clip_->fileName).toStdString();
  request.hint = clip_->hint;
  // The mode follows the last Process, not the Best match box, which may have been switched since.
  request.options =
      ConversionFor(state_, state_.processedBest ? ConversionMode::Best : ConversionMode::Classic);
  request.options.fit = clip_->fit;
  request.options.scaling = clip_->scaling;
  request.options.offsets = clip_->offsets;
  request.options.background = state_.background;
  return request;
}

}  // namespace glyphmill
