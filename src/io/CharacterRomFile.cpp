#include "io/CharacterRomFile.h"

#include <cstdlib>
#include <filesystem>

#include "io/ReadFile.h"
#include "io/Sha1.h"

namespace glyphmill {
namespace {

constexpr std::size_t kRomBytes = 4096;
constexpr const char* kRomName = "characters.901225-01.bin";

}  // namespace

std::vector<std::string> CharacterRomPlaces() {
  std::vector<std::string> places;
  if (const char* named = std::getenv("GLYPHMILL_CHARGEN"); named != nullptr && *named != 0) {
    places.emplace_back(named);
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (data != nullptr && *data == '/') {
    places.push_back(std::string(data) + "/glyphmill/" + kRomName);
  } else if (home != nullptr && *home != 0) {
    places.push_back(std::string(home) + "/.local/share/glyphmill/" + kRomName);
  }
  for (const char* place :
       {"/usr/local/share/glyphmill/characters.901225-01.bin",
        "/usr/share/glyphmill/characters.901225-01.bin", "/usr/share/vice/C64/chargen",
        "/usr/share/vice/C64/chargen-901225-01.bin", "/usr/lib/vice/C64/chargen",
        "/usr/local/share/vice/C64/chargen", "/usr/local/share/vice/C64/chargen-901225-01.bin",
        "/usr/local/lib/vice/C64/chargen", "/usr/share/games/vice/C64/chargen"}) {
    places.emplace_back(place);
  }
  return places;
}

Result<std::vector<std::uint8_t>> FindCharacterRom() {
  std::string looked;
  for (const std::string& place : CharacterRomPlaces()) {
    std::error_code error;
    if (!std::filesystem::exists(place, error)) {
      looked += (looked.empty() ? " " : "; ") + place;
      continue;
    }
    const auto size = std::filesystem::file_size(place, error);
    if (!error && size != kRomBytes) {
      looked +=
          (looked.empty() ? " " : "; ") + place + " (" + std::to_string(size) + " bytes, not 4096)";
      continue;
    }
    Result<std::vector<std::uint8_t>> bytes = ReadOrdinaryFile(place, kRomBytes);
    if (!bytes) {
      looked += (looked.empty() ? " " : "; ") + place + " (" + bytes.Failure().Text() + ")";
    } else if (Sha1Hex(*bytes) != kCharacterRomSha1) {
      looked +=
          (looked.empty() ? " " : "; ") + place + " (another ROM: SHA-1 " + Sha1Hex(*bytes) + ")";
    } else {
      return std::move(*bytes);
    }
  }
  return Error(ErrorKind::CannotOpen, std::string("the standard ") + kRomName +
                                          " (4096 bytes, SHA-1 " + kCharacterRomSha1 +
                                          ") is in none of these places:" + looked);
}

}  // namespace glyphmill
