#pragma once
// The screen as assembler source to include in one's own C64 program: labels
// for the screen codes (1000 bytes), the colours (1000 bytes), the
// background, the border and the character set's $D018 value, in the dialect
// of ACME, ca65 (cc65) or 64tass.

#include <filesystem>
#include <optional>
#include <string>

#include "core/C64petsciiimage.h"

namespace glyphmill {

enum class AsmDialect { Acme, Ca65, Tass64 };

std::optional<AsmDialect> AsmDialectNamed(const std::string& name);

std::string BuildAsmSource(const C64PetsciiImage& model, int border, AsmDialect dialect);
bool SaveAsmSource(const std::filesystem::path& target, const C64PetsciiImage& model, int border,
                   AsmDialect dialect, std::string* reason = nullptr);

}  // namespace glyphmill
