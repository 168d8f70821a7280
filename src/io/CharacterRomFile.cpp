/*
 * Expands the place templates with environment variables into absolute paths, leaves out those
 * that cannot be filled in, and tries the rest in order until one holds the right bytes. Size is
 * checked before reading and SHA-1 after. Each rejected path is added to one string with what was
 * wrong, and that string ends the error when no path fits. No result is kept here, so each call
 * looks again.
 */
#include "io/CharacterRomFile.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "io/ReadFile.h"
#include "io/Sha1.h"

namespace glyphmill {
namespace {

constexpr std::size_t kRomBytes = 4096;
constexpr const char* kRomName = "characters.901225-01.bin";

}  // namespace

std::string CharacterRomPlace(std::string_view place) {
  const auto value = [](std::string_view name) {
    // The view is not NUL-terminated at the name's end, so getenv gets a copy.
    const char* set = std::getenv(std::string(name).c_str());
    return set != nullptr ? std::string(set) : std::string();
  };
  const auto isNameCharacter = [](char c) {
    // isalnum is undefined for negative values, which a plain char can hold.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  std::string expanded;
  for (std::size_t i = 0; i < place.size();) {
    if (place[i] != '$') {
      expanded += place[i++];
      continue;
    }
    if (place.substr(i).starts_with("${")) {
      // ${NAME:-OTHER}: OTHER (itself a template) where NAME is no absolute
      // path (unset, empty or relative: XDG_DATA_HOME's rule).
      const std::size_t close = place.find('}', i);
      const std::size_t dash = place.find(":-", i);
      // The first closing brace ends the form, so OTHER may hold $NAME but not another ${...}.
      if (close == std::string_view::npos || dash == std::string_view::npos || dash > close) {
        return {};
      }
      std::string chosen = value(place.substr(i + 2, dash - i - 2));
      if (!chosen.starts_with('/')) {
        // With XDG_DATA_HOME unset and HOME=/home/me, ${XDG_DATA_HOME:-$HOME/.local/share}/x takes
        // /home/me/.local/share here, and the loop then appends /x.
        chosen = CharacterRomPlace(place.substr(dash + 2, close - dash - 2));
        if (chosen.empty()) {
          return {};
        }
      }
      expanded += chosen;
      i = close + 1;
      continue;
    }
    // The name stops at the first other character, so $HOME/x looks up HOME; a lone $ gives an
    // empty name and drops the template.
    std::size_t end = i + 1;
    while (end < place.size() && isNameCharacter(place[end])) {
      ++end;
    }
    const std::string named = value(place.substr(i + 1, end - i - 1));
    if (named.empty()) {
      return {};
    }
    expanded += named;
    i = end;
  }
  return expanded.starts_with('/') ? expanded : std::string();
}

std::vector<std::string> CharacterRomPlaces() {
  std::vector<std::string> places;
  for (const char* const place : CharacterRomPlaceTemplates()) {
    if (std::string expanded = CharacterRomPlace(place); !expanded.empty()) {
      places.push_back(std::move(expanded));
    }
  }
  return places;
}

Result<std::vector<std::uint8_t>> FindCharacterRom() {
  return FindCharacterRomIn(CharacterRomPlaces());
}

Result<std::vector<std::uint8_t>> FindCharacterRomIn(const std::vector<std::string>& places) {
  std::string looked;
  for (const std::string& place : places) {
    std::error_code error;
    if (!std::filesystem::exists(place, error)) {
      looked += (looked.empty() ? " " : "; ") + place;
      continue;
    }
    const auto size = std::filesystem::file_size(place, error);
    // When the size cannot be told, the read below goes ahead and supplies the reason.
    if (!error && size != kRomBytes) {
      looked +=
          (looked.empty() ? " " : "; ") + place + " (" + std::to_string(size) + " bytes, not 4096)";
      continue;
    }
    // A file that grew since the size check exceeds this limit; one that shrank fails the SHA-1.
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
