#pragma once
// The JSON the --json report is written in: objects, arrays, strings,
// numbers and null, set out as the report has always been set out (four
// spaces an indent, each value on a line of its own, an object's names in
// order, numbers as short as they can be written exactly).

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace glyphmill {

class JsonObject;
class JsonArray;

// A value: null, an integer, a real number, text (UTF-8), an array or an
// object.
class Json {
 public:
  Json() = default;                                      // null
  Json(std::int64_t number) : value_(number) {}          // NOLINT: numbers are values
  Json(int number) : value_(std::int64_t{number}) {}     // NOLINT
  Json(double number) : value_(number) {}                // NOLINT
  Json(std::string text) : value_(std::move(text)) {}    // NOLINT: so is text
  Json(const char* text) : value_(std::string(text)) {}  // NOLINT
  Json(JsonArray array);                                 // NOLINT: and arrays and objects
  Json(JsonObject object);                               // NOLINT

  // Written at `indent` levels, the value's first line where it stands.
  void Write(std::string& out, int indent) const;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, std::vector<Json>,
               std::vector<std::pair<std::string, Json>>>
      value_;
};

class JsonArray {
 public:
  void Append(Json value) { values_.push_back(std::move(value)); }
  bool Empty() const { return values_.empty(); }

 private:
  friend class Json;
  std::vector<Json> values_;
};

class JsonObject {
 public:
  // Sets the value of `name`, in name order.
  void Set(const std::string& name, Json value);

 private:
  friend class Json;
  std::vector<std::pair<std::string, Json>> members_;
};

// The document of one object, ended by a new line.
std::string ToJson(const JsonObject& object);

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(const std::string& text);

}  // namespace glyphmill
