/*
 * Turns a tree of values into JSON text. ToJson makes a value of the object, and Write walks down
 * the tree, appending to one string and handing the depth on, so no state is kept between calls.
 * Text and names pass through WriteText and real numbers through WriteNumber. Set keeps an
 * object's members sorted as they arrive, so Write needs no sorting of its own. SequenceAt is the
 * one test of UTF-8: the text writer and IsUtf8 both step by the lengths it returns.
 */
#include "cli/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace glyphmill {
namespace {

// The length of the well-formed UTF-8 sequence at `at` (1-4), or 0 when the
// bytes there are not one: overlong forms, surrogates and values past
// U+10FFFF are not.
std::size_t SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  const auto follows = [&](std::size_t i, unsigned low, unsigned high) {
    return at + i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  if (lead < 0x80) {
    return 1;
  }
  // C0 and C1 could only spell ASCII in two bytes, and 80 to BF cannot begin a sequence, so all of
  // these end at the final 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    return follows(1, 0x80, 0xBF) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 needs a second byte from A0, as anything lower would fit in two bytes; ED stops at 9F,
    // just before the surrogates. So ED A0 80 gives 0.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 with a second byte below 90 would fit in three bytes, and F4 90 would already be
    // U+110000.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The bytes at `at` that stand for one replacement character where they
// are not UTF-8: the lead byte and those that still fit the sequence it
// begins.
std::size_t IllFormedAt(const std::string& text, std::size_t at) {
  // Past the end reads as 0, which lies in none of the ranges below, so a sequence cut off by the
  // end counts only the bytes that are there.
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  const auto in = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
  // Asked only once SequenceAt has given 0, so a good second byte means the third is the bad one:
  // E2 82 41 gives 2, and the 41 is then written as an "A" of its own.
  if (lead >= 0xE0 && lead <= 0xEF) {
    const bool second = in(byte(1), lead == 0xE0 ? 0xA0 : 0x80, lead == 0xED ? 0x9F : 0xBF);
    return second ? 2 : 1;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!in(byte(1), lead == 0xF0 ? 0x90 : 0x80, lead == 0xF4 ? 0x8F : 0xBF)) {
      return 1;
    }
    return in(byte(2), 0x80, 0xBF) ? 3 : 2;
  }
  return 1;
}

void WriteText(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Both ways through the loop move on by at least one byte, so it ends on any input.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceAt(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for what is not UTF-8
      at += IllFormedAt(text, at);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (length > 1) {
      out.append(text, at, length);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      switch (c) {
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
      }
    } else {
      out += static_cast<char>(c);
    }
    at += length;
  }
  out += '"';
}

// The shortest digits that read back as the number, in the shorter of the
// plain and the exponent form (the plain one when they are as long).
void WriteNumber(std::string& out, double number) {
  // JSON has no way to write infinity or NaN.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  char buffer[64];
  // Without a precision, to_chars gives the fewest digits that read back exactly: 1500 becomes
  // "1.5e+03", so digits is "15", exponent 3 and point 4.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  std::string scientific(buffer, end);
  const bool negative = scientific[0] == '-';
  if (negative) {
    scientific.erase(0, 1);
  }
  const std::size_t e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  const int point = exponent + 1;  // digits before the decimal point
  const int length = static_cast<int>(digits.size());
  // It is 4 when both forms have a decimal point, 5 when the plain form is a whole number without
  // one, and 3 for a single digit below one, where the exponent form has none.
  int bias = 4;  // the exponent form's ".e+NN" beyond the plain form's digits
  if (length <= point && length > 1) {
    ++bias;
  } else if (length == 1 && point <= 0) {
    --bias;
  }
  // At 10000 both forms take five characters and the plain one wins; 100000 has point 6 against 1
  // + 4 and becomes 1e+05. Likewise 0.001 stays plain and 0.0001 becomes 1e-04.
  const bool plain = point <= 0 ? 1 - point <= bias : point <= length || point <= length + bias;
  // Negative zero loses its sign and is written as 0.
  if (negative && number != 0) {
    out += '-';
  }
  if (plain) {
    if (point <= 0) {
      out.append("0.");
      out.append(static_cast<std::size_t>(-point), '0');
      out.append(digits);
    } else if (point >= length) {
      out.append(digits);
      out.append(static_cast<std::size_t>(point - length), '0');
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  out.push_back(digits[0]);
  if (length > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  const int shown = point - 1;
  out.append(shown < 0 ? "e-" : "e+");
  const std::string magnitude = std::to_string(std::abs(shown));
  // The exponent has at least two digits, which the lengths compared above count on.
  if (magnitude.size() == 1) {
    out.push_back('0');
  }
  out.append(magnitude);
}

}  // namespace

Json::Json(JsonArray array) : value_(std::move(array.values_)) {}
Json::Json(JsonObject object) : value_(std::move(object.members_)) {}

// Containers put each element one level deeper and close at their own level. The caller has
// already written the indent of the first line. An empty array or object still takes two lines.
void Json::Write(std::string& out, int indent) const {
  const std::string inner(static_cast<std::size_t>(4 * (indent + 1)), ' ');
  const std::string outer(static_cast<std::size_t>(4 * indent), ' ');
  if (std::holds_alternative<std::monostate>(value_)) {
    out += "null";
  } else if (const auto* integer = std::get_if<std::int64_t>(&value_)) {
    out += std::to_string(*integer);
  } else if (const auto* real = std::get_if<double>(&value_)) {
    WriteNumber(out, *real);
  } else if (const auto* text = std::get_if<std::string>(&value_)) {
    WriteText(out, *text);
  } else if (const auto* array = std::get_if<std::vector<Json>>(&value_)) {
    out += "[\n";
    for (std::size_t i = 0; i < array->size(); ++i) {
      out += inner;
      (*array)[i].Write(out, indent + 1);
      out += i + 1 < array->size() ? ",\n" : "\n";
    }
    out += outer + "]";
  } else if (const auto* members =
                 std::get_if<std::vector<std::pair<std::string, Json>>>(&value_)) {
    out += "{\n";
    for (std::size_t i = 0; i < members->size(); ++i) {
      out += inner;
      WriteText(out, (*members)[i].first);
      out += ": ";
      (*members)[i].second.Write(out, indent + 1);
      out += i + 1 < members->size() ? ",\n" : "\n";
    }
    out += outer + "}";
  }
}

void JsonObject::Set(const std::string& name, Json value) {
  // The search relies on the members being sorted by the bytes of their names, and inserting at
  // the place found keeps them so. Setting a name again replaces its value, so no name appears
  // twice.
  const auto at = std::lower_bound(
      members_.begin(), members_.end(), name,
      [](const auto& member, const std::string& key) { return member.first < key; });
  if (at != members_.end() && at->first == name) {
    at->second = std::move(value);
  } else {
    members_.emplace(at, name, std::move(value));
  }
}

std::string ToJson(const JsonObject& object) {
  std::string out;
  Json(object).Write(out, 0);
  return out + "\n";
}

// Empty text passes. Text that passes is written by WriteText without any replacement character
// being put in.
bool IsUtf8(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceAt(text, at);
    if (length == 0) {
      return false;
    }
    at += length;
  }
  return true;
}

}  // namespace glyphmill
