/*
 * Writes the screen as Petmate JSON by appending text piece by piece, with the model's codes and
 * colours taken in row order. Saving derives the screen's name from the file name, builds the
 * whole text in memory and only then hands it to the file writer.
 */
#include "core/PetmateFile.h"

#include "core/SafeFile.h"

namespace glyphmill {
namespace {

// A JSON string for a screen name: quotes, backslashes and control
// characters escaped.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the control-character
    // test below; as unsigned they are copied unchanged.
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

std::string BuildPetmate(const C64PetsciiImage& model, int border, const std::string& name) {
  std::string json = "{\"version\":2,\"screens\":[0],\"framebufs\":[{\"width\":40,\"height\":25,";
  json += "\"backgroundColor\":" + std::to_string(model.Background()) + ",";
  json += "\"borderColor\":" + std::to_string(border & 0x0F) + ",";
  json += std::string("\"charset\":\"") + (model.CharsetOffset() == 0 ? "upper" : "lower") + "\",";
  json += "\"name\":" + JsonString(name) + ",";
  json += "\"framebuf\":[";
  for (int row = 0; row < kScreenRows; ++row) {
    // The separator goes before every row but the first, because JSON allows no trailing comma.
    json += row == 0 ? "[" : ",\n[";
    for (int column = 0; column < kScreenColumns; ++column) {
      const int i = row * kScreenColumns + column;
      json += column == 0 ? "" : ",";
      json += "{\"code\":" + std::to_string(model.ScreenCode(i)) +
              ",\"color\":" + std::to_string(model.Colour(i)) + "}";
    }
    json += "]";
  }
  json += "]}],\"customFonts\":{}}\n";
  return json;
}

bool SavePetmate(const std::filesystem::path& target, const C64PetsciiImage& model, int border,
                 std::string* reason) {
  std::string name = target.stem().string();
  // The file writer takes "-" as standard output, so it is no use as a screen name.
  if (name.empty() || name == "-") {
    name = "screen";
  }
  const std::string text = BuildPetmate(model, border, name);
  return WriteFileAtomically(target, text, reason);
}

}  // namespace glyphmill
