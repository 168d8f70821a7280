/*
 * Turns one picture file into a Conversion and hands it to an output format. A still picture goes
 * through LoadPicture and ConvertPicture; a clip goes through ConvertClipFile, whose result
 * FromClip reshapes into the same struct. Saving then needs no separate path for the two: the clip
 * is passed along only when the conversion has delays. Failures of the lower steps are wrapped
 * with the file concerned and returned at once, so a later step runs only on a good result.
 */
#include "conversion/Conversion.h"

#include <optional>
#include <utility>

#include "conversion/PictureConversion.h"
#include "engine/Alignment.h"
#include "engine/Clip.h"

namespace glyphmill {
namespace {

// Needs at least one screen, because the counts and the drawn output are taken from the first.
// ConvertFile therefore calls it only after ruling out the results in which nothing was converted.
// The delays moved in here are what make IsClip true afterwards.
Conversion FromClip(ClipConversion clip, const Palette& palette) {
  Conversion conversion;
  conversion.screens = std::move(clip.clip.screens);
  conversion.delaysMs = std::move(clip.delaysMs);
  conversion.palette = palette;
  conversion.background = clip.clip.background;
  conversion.counts = CountsOf(conversion.screens.front());
  // Drawn from conversion.screens, since the move above has already taken the screens out of the
  // clip.
  conversion.screens.front().Render(conversion.output, palette);
  conversion.work = std::move(clip.clip.firstWork);
  conversion.input = std::move(clip.clip.firstInput);
  conversion.warnings = std::move(clip.warnings);
  return conversion;
}

// The pictures a file of one screen shows, and the clip for those that
// hold one; `frames` outlives the screen saved.
SavedScreen ScreenOf(const Conversion& conversion, const SavedClip& frames) {
  // The saved screen holds the address of `frames`, not a copy, so the caller keeps that object in
  // a local until the format is done with it. A still picture passes a null pointer instead.
  return SavedScreen{conversion.screens.front(), conversion.output, conversion.work,
                     conversion.input, conversion.IsClip() ? &frames : nullptr};
}

// The format's bytes for the screen, written safely to `target`.
Outcome<void> SaveScreenTo(const OutputFormat& format, const std::filesystem::path& target,
                           const SavedScreen& saved, const SaveSettings& settings, Flush flush) {
  Result<void> written = SaveScreen(format, target, saved, settings, flush);
  if (!written) {
    return SaveFailed(format, target.string(), written.Failure());
  }
  return {};
}

}  // namespace

Conversion ConvertPicture(const SourcePicture& picture, const ConversionOptions& options,
                          const CharacterRom& rom) {
  PipelineResult result = RunPipeline(picture, options, rom);
  Conversion conversion;
  conversion.screens.push_back(std::move(result.model));
  conversion.palette = options.palette;
  conversion.background = result.background;
  conversion.counts = result.processed.counts;
  conversion.output = std::move(result.output);
  conversion.work = std::move(result.processed.work);
  conversion.input = std::move(result.input);
  return conversion;
}

Outcome<Conversion> ConvertFile(const ClipRequest& given, bool asClip, const CharacterRom& rom,
                                Progress* progress) {
  // A copy, because the alignment below writes the offsets it finds into the options, and both the
  // clip and the still path must then use them.
  ClipRequest request = given;
  const std::string file = request.file.string();
  // A still picture, or the clip's first frame when the clip is to be
  // aligned as it is.
  std::optional<Outcome<DecodedPicture>> first;
  if (!asClip || request.align) {
    PictureRequest picture;
    picture.file = request.file;
    picture.hint = request.hint;
    picture.decoding = request.decoding;
    picture.reading = request.reading;
    first = LoadPicture(picture);
    // One star reaches the Outcome inside the optional, so this tests whether loading succeeded.
    // That the optional is filled is certain here.
    if (!*first) {
      return first->Failure();
    }
    if (request.align) {
      request.options.offsets = BestAlignment((*first)->picture, request.options, rom);
    }
  }
  if (!asClip) {
    Conversion conversion = ConvertPicture((*first)->picture, request.options, rom);
    conversion.warnings = std::move((*first)->warnings);
    return conversion;
  }
  first.reset();  // the clip's frames are read again, one at a time
  Result<ClipConversion> clip = ConvertClipFile(request, rom, progress);
  if (!clip) {
    return LoadFailed(file, clip.Failure());
  }
  // `more` alone is no failure: without refuseMore the first frames were converted and are used.
  // With it there are no screens, so this must return before FromClip asks for the first one.
  if (clip->more && request.refuseMore) {
    return LoadFailed(file, TooManyFrames());
  }
  if (const std::optional<ClipTooLong>& tooLong = clip->tooLong) {
    return SaveFailed(*tooLong->format, file, DoesNotFit(*tooLong, request.fewerFramesOption));
  }
  // A one-frame file ends up here when request.oneFrameAsStill is set. It is converted with the
  // options of this function's copy, so offsets found by the alignment apply to it too.
  if (clip->still) {
    Conversion conversion = ConvertPicture(*clip->still, request.options, rom);
    conversion.warnings = std::move(clip->warnings);
    return conversion;
  }
  return FromClip(std::move(*clip), request.options.palette);
}

Outcome<void> SaveConversion(const Conversion& conversion, const OutputFormat& format,
                             const std::filesystem::path& target, const SaveSettings& settings,
                             Flush flush) {
  // Named rather than passed as a temporary: the screen built from it may point to it while the
  // format writes.
  const SavedClip frames = conversion.Clip();
  return SaveScreenTo(format, target, ScreenOf(conversion, frames), settings, flush);
}

Outcome<BatchEntry> BatchEntryOf(const Conversion& conversion, const OutputFormat& format,
                                 const std::filesystem::path& target,
                                 const SaveSettings& settings) {
  const SavedClip frames = conversion.Clip();
  Result<Bytes> part = format.batchEntry(ScreenOf(conversion, frames), settings);
  if (!part) {
    return SaveFailed(format, target.string(), part.Failure());
  }
  // The entry carries the picture name from the settings; `target` serves only to name the file in
  // a failure.
  return BatchEntry{settings.pictureName, std::move(*part)};
}

Outcome<void> SaveClipFile(const ClipRequest& request, const OutputFormat& format,
                           const std::filesystem::path& target, const SaveSettings& settings,
                           const CharacterRom& rom, Progress* progress) {
  ClipRequest forFormat = request;
  // Replaces whatever formats the request listed, so the clip is measured against the limit of the
  // one format being written and not refused on account of another.
  forFormat.formats = {&format};
  const Outcome<Conversion> converted = ConvertFile(forFormat, true, rom, progress);
  if (!converted) {
    return converted.Failure();
  }
  // Catches a cancel that arrives once the conversion has already succeeded. It has to come before
  // the save, so that a cancelled run leaves the target untouched.
  if (progress != nullptr && progress->Cancelled()) {
    return SaveFailed(format, target.string(), Error(ErrorKind::Cancelled));
  }
  return SaveConversion(*converted, format, target, settings);
}

}  // namespace glyphmill
