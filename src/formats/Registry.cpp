// The registry of output formats: each format is one file of this folder
// that defines its entry, declared and listed here. The order is the order a
// conversion writes its files.

#include <algorithm>
#include <array>

#include "formats/OutputFormat.h"
#include "io/ReadFile.h"
#include "io/SafeFile.h"

namespace glyphmill {

const OutputFormat& InputBmpFormat();
const OutputFormat& WorkBmpFormat();
const OutputFormat& DataPrgFormat();
const OutputFormat& BmpFormat();
const OutputFormat& CSourceFormat();
const OutputFormat& RunnablePrgFormat();
const OutputFormat& PngFormat();
const OutputFormat& PetmateFormat();
const OutputFormat& GifFormat();
const OutputFormat& D64Format();
const OutputFormat& SeqFormat();
const OutputFormat& AsmFormat();

// The span points into a static array, so callers may keep it; the array is filled on the first
// call, which runs each format's function in turn.
std::span<const OutputFormat* const> OutputFormats() {
  static const auto kAll = std::to_array<const OutputFormat*>({
      &InputBmpFormat(),
      &WorkBmpFormat(),
      &DataPrgFormat(),
      &BmpFormat(),
      &CSourceFormat(),
      &RunnablePrgFormat(),
      &PngFormat(),
      &PetmateFormat(),
      &GifFormat(),
      &D64Format(),
      &SeqFormat(),
      &AsmFormat(),
  });
  return kAll;
}

// The id must match exactly; an unknown one gives null, so callers have to check before using the
// result.
const OutputFormat* OutputFormatNamed(std::string_view id) {
  const auto all = OutputFormats();
  const auto found =
      std::ranges::find_if(all, [id](const OutputFormat* format) { return format->id == id; });
  return found == all.end() ? nullptr : *found;
}

// The whole file is encoded in memory before the target is touched, so a failed encode returns its
// error and leaves a file already there as it was.
Result<void> SaveScreen(const OutputFormat& format, const std::filesystem::path& target,
                        const SavedScreen& saved, const SaveSettings& settings, Flush flush) {
  const Result<Bytes> bytes = format.encode(saved, settings);
  if (!bytes) {
    return bytes.Failure();
  }
  return WriteFileSafely(target, *bytes, flush);
}

bool LooksWhole(const OutputFormat& format, const std::filesystem::path& path) {
  // At most 64 MiB is asked for (64 x 1,048,576 = 67,108,864 bytes). A file that cannot be read
  // counts as not whole, and the format's check is then skipped.
  const auto bytes = ReadFileStart(path, std::size_t{64} << 20);
  return bytes && format.looksWhole(*bytes);
}

}  // namespace glyphmill
