// The D64 disk image: the runnable PRG (or a clip's player) on a 1541 disk,
// for emulators, SD-card drives and cartridges; in a batch, every picture's
// program on one disk.

#include "formats/D64Image.h"
#include "formats/OutputFormat.h"
#include "formats/RunnablePrg.h"

namespace glyphmill {

// Puts runnable C64 programs on a 1541 disk image and describes that output as a format. A single
// picture or clip is encoded by the runnable PRG format and then passed as a batch of one to the
// function that also builds batch disks, so both ways share naming, disk title and the size error.
// In a batch, each picture's program is made first and the disk is built from the finished
// entries. The notes convert names separately, from the same settings.
const OutputFormat& RunnablePrgFormat();

namespace {

constexpr std::string_view kDiskId = "GM";

Result<Bytes> DiskOfPrograms(std::span<const BatchEntry> entries, const SaveSettings& settings) {
  std::vector<std::string> names;
  for (const BatchEntry& entry : entries) {
    names.push_back(PetsciiFileName(entry.name));
  }
  // Made unique only after conversion, since names that differ as given can become the same in
  // PETSCII. The order has to stay that of the entries: the loop below pairs names and programs by
  // index.
  names = UniqueFileNames(std::move(names));
  std::vector<DiskFile> files;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    files.push_back({names[i], entries[i].bytes});
  }
  return MadeOr(BuildD64(PetsciiFileName(settings.diskName.value_or(settings.name), "GLYPHMILL"),
                         kDiskId, files),
                Error(ErrorKind::TooLarge, "the pictures' programs take more than it holds"));
}

// Names the disk holds in another form than they were given: the disk's
// own, each picture's.
std::vector<std::string> RenamedOnDisk(std::span<const std::string> pictureNames,
                                       const SaveSettings& settings) {
  std::vector<std::string> notes;
  const std::string disk = settings.diskName.value_or(settings.name);
  if (const auto why = RenamedBecause(disk)) {
    // The name and fallback must match those given to BuildD64, or the note would quote a title
    // the disk doesn't have.
    notes.push_back("the disk's name is \"" + PetsciiFileName(disk, "GLYPHMILL") + "\": " + *why);
  }
  for (const std::string& name : pictureNames) {
    if (const auto why = RenamedBecause(name)) {
      notes.push_back("\"" + name + "\" is \"" + PetsciiFileName(name) + "\" on the disk: " + *why);
    }
  }
  return notes;
}

Result<Bytes> ProgramOf(const SavedScreen& saved, const SaveSettings& settings) {
  return RunnablePrgFormat().encode(saved, settings);
}

}  // namespace

const OutputFormat& D64Format() {
  // Built on the first call, so RunnablePrgFormat() is asked for its members then and not during
  // static initialisation.
  static const OutputFormat format{
      .id = "d64",
      .title = "D64 disk",
      .valueName = "FILE",
      .help =
          "1541 disk image holding the runnable PRG (with several inputs or --out-dir: every "
          "picture's, on one disk)",
      .picture = true,
      .takesBorder = true,
      .holdsClip = true,
      .framesThatFit = RunnablePrgFormat().framesThatFit,
      .playback = RunnablePrgFormat().playback,
      .choices = {{.rank = 12,
                   .description = "D64 disk with the C64 program",
                   .extensions = {"d64"}},
                  {.rank = 16,
                   .description = "D64 disk with the program that plays the animation",
                   .extensions = {"d64"},
                   .wholeClip = true}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".d64"); },
      .encode = [](const SavedScreen& saved, const SaveSettings& settings) -> Result<Bytes> {
        const Result<Bytes> program = ProgramOf(saved, settings);
        if (!program) {
          return program.Failure();
        }
        const BatchEntry entry{settings.pictureName, *program};
        // The span points at the local entry, which outlives the call; the disk comes back as
        // bytes of its own.
        return DiskOfPrograms({&entry, 1}, settings);
      },
      .looksWhole = LooksLikeD64,
      .batchEntry = ProgramOf,
      .stillEntryBytes = [] { return ShowScreenProgram().size(); },
      .batchFile = DiskOfPrograms,
      .entriesThatFit = FilesThatFitOnDisk,
      .notes = RenamedOnDisk,
  };
  return format;
}

}  // namespace glyphmill
