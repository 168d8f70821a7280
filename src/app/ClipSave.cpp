/*
 * Converts an animation file and writes the result in a single call to the output format. A failed
 * conversion, a clip that is too long and a cancel each return before that call.
 */
#include "app/ClipSave.h"

#include <string>

#include "conversion/ClipConversion.h"
#include "conversion/Messages.h"

namespace glyphmill {

Result<void> SaveWholeClip(const ClipSave& save, const CharacterRom& rom, Progress* progress) {
  ClipRequest request;
  request.file = save.file;
  request.hint = save.hint;
  request.options = save.options;
  request.formats = {save.format};
  const Result<ClipConversion> converted = ConvertClipFile(request, rom, progress);
  if (!converted) {
    return converted.Failure();
  }
  if (const auto& tooLong = converted->tooLong) {
    return DoesNotFit(*tooLong);
  }
  const ConvertedClip& clip = converted->clip;
  const SavedClip frames = converted->Saved(save.options.palette);
  Picture output;
  clip.screens.front().Render(output, save.options.palette);
  // Holds a pointer to the local `frames`, so it must not outlive this call.
  const SavedScreen saved{clip.screens.front(), output, clip.firstWork, clip.firstInput, &frames};
  // Catches a cancel that came after the conversion finished; this is the last point where it can
  // stop the write.
  if (progress != nullptr && progress->Cancelled()) {
    return Error(ErrorKind::Cancelled);
  }
  return SaveScreen(*save.format, save.target, saved, save.settings);
}

}  // namespace glyphmill
