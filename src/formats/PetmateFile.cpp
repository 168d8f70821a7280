/*
 * Writes screens as the JSON text of a Petmate workspace. Framebuf makes the object for one
 * screen, and the two builders wrap one or several of these in the same outer object, with a list
 * of indexes giving the screens' order. The format entry picks the builder by whether the saved
 * screen is animated, and hands the text on as bytes.
 */
#include "formats/PetmateFile.h"

#include "formats/Signatures.h"
#include "formats/OutputFormat.h"

namespace glyphmill {
namespace {

// A JSON string for a screen name: quotes, backslashes and control
// characters escaped.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Compared as unsigned, since a byte from 0x80 up may be negative as a plain char and would
    // pass for a control character. Such bytes are copied as they are, which leaves UTF-8 names
    // intact.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

namespace {

std::string Framebuf(const C64PetsciiImage& screen, int border, const std::string& name) {
  std::string json = "{\"width\":40,\"height\":25,";
  json += "\"backgroundColor\":" + std::to_string(screen.Background()) + ",";
  // Masked to the sixteen colours, so 14 stays 14 and 16 would become 0.
  json += "\"borderColor\":" + std::to_string(border & 0x0F) + ",";
  json += std::string("\"charset\":\"") +
          (screen.Set() == CharacterSet::Upper ? "upper" : "lower") + "\",";
  json += "\"name\":" + JsonString(name) + ",";
  json += "\"framebuf\":[";
  for (int row = 0; row < kScreenRows; ++row) {
    json += row == 0 ? "[" : ",\n[";
    for (int column = 0; column < kScreenColumns; ++column) {
      // Cells are stored row after row: row 2, column 5 is cell 85.
      const int i = row * kScreenColumns + column;
      json += column == 0 ? "" : ",";
      json += "{\"code\":" + std::to_string(screen.Code(i)) +
              ",\"color\":" + std::to_string(screen.Colour(i)) + "}";
    }
    json += "]";
  }
  return json + "]}";
}

}  // namespace

std::string BuildPetmate(const C64PetsciiImage& screen, int border, const std::string& name) {
  return "{\"version\":2,\"screens\":[0],\"framebufs\":[" + Framebuf(screen, border, name) +
         "],\"customFonts\":{}}\n";
}

std::string BuildPetmateClip(std::span<const C64PetsciiImage> screens, int border,
                             const std::string& name) {
  std::string list, framebufs;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    if (i > 0) {
      list += ',';
      framebufs += ",\n";
    }
    // Indexes count from 0 but the names from 1: two frames of "screen" give the list 0,1 and the
    // names screen_1 and screen_2.
    list += std::to_string(i);
    framebufs += Framebuf(screens[i], border, name + "_" + std::to_string(i + 1));
  }
  return "{\"version\":2,\"screens\":[" + list + "],\"framebufs\":[" + framebufs +
         "],\"customFonts\":{}}\n";
}

const OutputFormat& PetmateFormat() {
  static const OutputFormat format{
      .id = "petmate",
      .title = "Petmate workspace",
      .valueName = "FILE.petmate",
      .help = "workspace for the Petmate PETSCII editor",
      .picture = false,
      .takesBorder = true,
      .holdsClip = true,
      .choices = {{.rank = 6, .description = "Petmate workspace", .extensions = {"petmate"}},
                  {.rank = 15,
                   .description = "Petmate workspace, a screen per frame",
                   .extensions = {"petmate"},
                   .wholeClip = true}},
      .batchSuffix = [](const SaveSettings&) { return std::string(".petmate"); },
      .encode = [](const SavedScreen& saved, const SaveSettings& settings) -> Result<Bytes> {
        // Without a chosen border this is the background of saved.screen. For a clip that one
        // value goes to all the frames, even where their own backgrounds differ.
        const int border = settings.Border(saved.screen);
        const std::string text = saved.Animated()
                                     ? BuildPetmateClip(saved.clip->screens, border, settings.name)
                                     : BuildPetmate(saved.screen, border, settings.name);
        return std::vector<std::uint8_t>(text.begin(), text.end());
      },
      .looksWhole =
          [](std::span<const std::uint8_t> bytes) {
            // Both builders end with a brace and a newline, so text cut before its end normally
            // fails here. The JSON between is not parsed.
            return StartsWith(bytes, "{") && EndsWith(bytes, "}\n");
          },
  };
  return format;
}

}  // namespace glyphmill
