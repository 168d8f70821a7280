#pragma once
// The screen as assembler source to include in one's own C64 program: labels
// for the screen codes (1000 bytes), the colours (1000 bytes), the
// background, the border and the character set's $D018 value, in the dialect
// of ACME, ca65 (cc65) or 64tass.

#include <optional>
#include <string>

#include "formats/OutputFormat.h"

namespace glyphmill {

std::optional<AsmDialect> AsmDialectNamed(const std::string& name);

std::string BuildAsmSource(const C64PetsciiImage& screen, int border, AsmDialect dialect);

}  // namespace glyphmill
