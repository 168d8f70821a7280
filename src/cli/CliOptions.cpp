#include "cli/CliOptions.h"

#include "core/Integer.h"

#include <functional>
#include <map>

namespace glyphmill {

const char* const kCliHelp =
    R"(Usage: glyphmill-cli INPUT [options]     (INPUT - reads standard input)

Turns a picture into a Commodore 64 PETSCII screen, as the Glyphmill window does
with its default settings, and writes the files you ask for.

Conversion:
  --mode classic|best          classic: reduce to the palette, then pick characters
                               (the window's conversion, the default); best: for every
                               cell the colour and character that look closest
  --metric oklab|rgb           best: how colour differences are measured (oklab)

Picture:
  --format auto|bmp|jpeg|gif   format to try first; the content decides if it fails (auto)
  --fit stretch|aspect|original
                               stretch to 320 x 200 (default), fit keeping the aspect
                               ratio, or place at the picture's own size
  --scaling nearest|smooth     stretch and aspect: nearest pixel, or the average of the
                               area each pixel covers (nearest in classic, smooth in best)
  --offset X,Y                 with --fit original: the picture pixel at the top-left
                               corner; brought into range (default 0,0)
  --no-auto-orient             keep the stored orientation instead of turning the
                               picture as its EXIF or HEIF data says

Colours:
  --palette vice|ccs|pepto|colodore|FILE.bin
                               built-in palette (vice) or a 64-byte palette file
  --brightness normal|reduced  classic: channel weights (normal; reduced with
                               stevenson-arce)
  --dither none|stevenson-arce|floyd-steinberg
                               error diffusion (none): stevenson-arce in classic mode,
                               floyd-steinberg in best mode
  --background auto|0..15      $D021 colour; auto takes the most frequent colour
                               (classic) or the one of least error (best)
  --charset upper|lower        C64 character set (upper)

Output (at least one; each writes one file; - writes to standard output):
  --prg FILE                   C64 program file of the screen's data, loads at $3C00
  --run-prg FILE               C64 program that shows the screen: LOAD, RUN, any key
  --bmp FILE                   the converted screen as a 320 x 200 BMP
  --png FILE                   the converted screen as PNG
  --scale N                    with --png: each C64 pixel N x N pixels, 1-8 (1)
  --petmate FILE.petmate       workspace for the Petmate PETSCII editor
  --seq FILE.seq               PETSCII stream that draws the screen when printed
  --asm FILE                   assembler source with the screen's data and labels
  --asm-dialect acme|ca65|64tass
                               with --asm: the assembler (acme)
  --export FILE.c              C array for a PETSCII editor (upper set only)
  --work-bmp FILE              the picture after colour reduction (classic) or the
                               placed full-colour picture that was matched (best), as BMP
  --input-bmp FILE             the placed 320 x 200 input picture, as BMP
  --border auto|0..15          $D020 colour of --run-prg, --petmate and --asm; auto
                               takes the background

Exit status: 0 success, 1 a file could not be read or written, 2 bad usage.
Example: glyphmill-cli data/sample.png --mode best --prg /tmp/sample.prg
)";

namespace {

using Parser = std::function<std::optional<std::string>(const std::string&, CliRequest&)>;

template <typename T>
Parser Choice(std::map<std::string, T> choices, T CliRequest::*field, const char* name) {
  return [choices, field, name](const std::string& value,
                                CliRequest& request) -> std::optional<std::string> {
    const auto found = choices.find(value);
    if (found == choices.end()) {
      return std::string("unknown ") + name + " '" + value + "'";
    }
    request.*field = found->second;
    return std::nullopt;
  };
}

Parser File(std::string CliRequest::*field) {
  return [field](const std::string& value, CliRequest& request) -> std::optional<std::string> {
    if (value.empty()) {
      return std::string("an empty file name");
    }
    request.*field = value;
    return std::nullopt;
  };
}

std::optional<std::string> ParseFit(const std::string& value, CliRequest& request) {
  static const std::map<std::string, FitMode> kModes = {{"stretch", FitMode::Stretch},
                                                        {"aspect", FitMode::KeepAspect},
                                                        {"original", FitMode::Original}};
  const auto found = kModes.find(value);
  if (found == kModes.end()) {
    return "unknown fit '" + value + "'";
  }
  request.options.fit = found->second;
  return std::nullopt;
}

std::optional<std::string> ParseOffset(const std::string& value, CliRequest& request) {
  const auto comma = value.find(',');
  const auto x = ParseInteger(value.substr(0, comma));
  const auto y = comma == std::string::npos ? std::nullopt : ParseInteger(value.substr(comma + 1));
  if (!x || !y || *x < -32768 || *x > 32767 || *y < -32768 || *y > 32767) {
    return "offset '" + value + "' is not X,Y with whole numbers from -32768 to 32767";
  }
  request.options.offsets = {static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
  request.offsetGiven = true;
  return std::nullopt;
}

std::optional<std::string> ParsePalette(const std::string& value, CliRequest& request) {
  static const std::map<std::string, Palette> kPresets = {{"vice", kVicePreset},
                                                          {"ccs", kCcsPreset},
                                                          {"pepto", kPeptoPreset},
                                                          {"colodore", kColodorePreset}};
  const auto found = kPresets.find(value);
  if (found != kPresets.end()) {
    request.options.palette = found->second;
    request.paletteFile.clear();
  } else if (value.empty()) {
    return std::string("an empty palette name");
  } else {
    request.paletteFile = value;
  }
  return std::nullopt;
}

std::optional<std::string> ParseBrightness(const std::string& value, CliRequest& request) {
  if (value != "normal" && value != "reduced") {
    return "unknown brightness '" + value + "'";
  }
  request.options.brightness = value == "normal" ? Brightness::Normal : Brightness::Reduced;
  request.brightnessGiven = true;
  return std::nullopt;
}

std::optional<std::string> ParseDither(const std::string& value, CliRequest& request) {
  static const std::map<std::string, Dithering> kKinds = {
      {"none", Dithering::None},
      {"stevenson-arce", Dithering::StevensonArce},
      {"floyd-steinberg", Dithering::FloydSteinberg}};
  const auto found = kKinds.find(value);
  if (found == kKinds.end()) {
    return "unknown dithering '" + value + "'";
  }
  request.options.dithering = found->second;
  return std::nullopt;
}

std::optional<std::string> ParseMode(const std::string& value, CliRequest& request) {
  if (value != "classic" && value != "best") {
    return "unknown mode '" + value + "'";
  }
  request.options.mode = value == "best" ? ConversionMode::Best : ConversionMode::Classic;
  return std::nullopt;
}

std::optional<std::string> ParseMetric(const std::string& value, CliRequest& request) {
  static const std::map<std::string, Metric> kMetrics = {
      {"oklab", Metric::Oklab}, {"rgb", Metric::Rgb}, {"perceptual", Metric::Perceptual}};
  const auto found = kMetrics.find(value);
  if (found == kMetrics.end()) {
    return "unknown metric '" + value + "'";
  }
  request.options.metric = found->second;
  request.metricGiven = true;
  return std::nullopt;
}

std::optional<std::string> ParseScaling(const std::string& value, CliRequest& request) {
  if (value != "nearest" && value != "smooth") {
    return "unknown scaling '" + value + "'";
  }
  request.options.scaling = value == "smooth" ? Scaling::Smooth : Scaling::Nearest;
  request.scalingGiven = true;
  return std::nullopt;
}

// Options that only one of the two conversions has are refused in the other,
// with the reason, rather than silently ignored.
std::optional<std::string> CheckModeOptions(CliRequest& request) {
  const bool best = request.options.mode == ConversionMode::Best;
  const Dithering dithering = request.options.dithering;
  if (!best && dithering == Dithering::FloydSteinberg) {
    return "--dither floyd-steinberg needs --mode best: the classic mode diffuses with "
           "stevenson-arce";
  }
  if (!best && request.metricGiven) {
    return "--metric needs --mode best: the classic mode matches colours by the --brightness "
           "weights";
  }
  if (best && dithering == Dithering::StevensonArce) {
    return "--dither stevenson-arce belongs to the classic mode: --mode best dithers with "
           "floyd-steinberg";
  }
  if (best && request.brightnessGiven) {
    return "--brightness belongs to the classic mode: --mode best measures colours with --metric";
  }
  if (request.scalingGiven && request.options.fit == FitMode::Original) {
    return "--scaling does not apply to --fit original, which places the picture unscaled";
  }
  if (!request.scalingGiven) {
    request.options.scaling = best ? Scaling::Smooth : Scaling::Nearest;
  }
  return std::nullopt;
}

std::optional<std::string> ParseBackground(const std::string& value, CliRequest& request) {
  if (value == "auto") {
    request.options.background.reset();
    return std::nullopt;
  }
  const auto colour = ParseInteger(value);
  if (!colour || *colour < 0 || *colour > 15) {
    return "background '" + value + "' is not auto or a colour number 0..15";
  }
  request.options.background = *colour;
  return std::nullopt;
}

std::optional<std::string> ParseCharset(const std::string& value, CliRequest& request) {
  if (value != "upper" && value != "lower") {
    return "unknown charset '" + value + "'";
  }
  request.options.upperCharset = value == "upper";
  return std::nullopt;
}

std::optional<std::string> ParseScale(const std::string& value, CliRequest& request) {
  const auto scale = ParseInteger(value);
  if (!scale || *scale < 1 || *scale > 8) {
    return "scale '" + value + "' is not a whole number from 1 to 8";
  }
  request.scale = *scale;
  request.scaleGiven = true;
  return std::nullopt;
}

std::optional<std::string> ParseAsmDialect(const std::string& value, CliRequest& request) {
  const auto dialect = AsmDialectNamed(value);
  if (!dialect) {
    return "unknown assembler '" + value + "'";
  }
  request.asmDialect = *dialect;
  request.asmDialectGiven = true;
  return std::nullopt;
}

std::optional<std::string> ParseBorder(const std::string& value, CliRequest& request) {
  if (value == "auto") {
    request.border.reset();
    return std::nullopt;
  }
  const auto colour = ParseInteger(value);
  if (!colour || *colour < 0 || *colour > 15) {
    return "border '" + value + "' is not auto or a colour number 0..15";
  }
  request.border = *colour;
  return std::nullopt;
}

const std::map<std::string, Parser>& Parsers() {
  static const std::map<std::string, Parser> kParsers = {
      {"--format", Choice<FormatHint>({{"auto", FormatHint::Any},
                                       {"bmp", FormatHint::Bmp},
                                       {"jpeg", FormatHint::Jpeg},
                                       {"gif", FormatHint::Gif}},
                                      &CliRequest::format, "format")},
      {"--fit", ParseFit},
      {"--mode", ParseMode},
      {"--metric", ParseMetric},
      {"--scaling", ParseScaling},
      {"--offset", ParseOffset},
      {"--palette", ParsePalette},
      {"--brightness", ParseBrightness},
      {"--dither", ParseDither},
      {"--background", ParseBackground},
      {"--charset", ParseCharset},
      {"--prg", File(&CliRequest::prg)},
      {"--bmp", File(&CliRequest::bmp)},
      {"--export", File(&CliRequest::exportC)},
      {"--work-bmp", File(&CliRequest::workBmp)},
      {"--input-bmp", File(&CliRequest::inputBmp)},
      {"--run-prg", File(&CliRequest::runPrg)},
      {"--png", File(&CliRequest::png)},
      {"--petmate", File(&CliRequest::petmate)},
      {"--seq", File(&CliRequest::seq)},
      {"--asm", File(&CliRequest::asmFile)},
      {"--scale", ParseScale},
      {"--asm-dialect", ParseAsmDialect},
      {"--border", ParseBorder},
  };
  return kParsers;
}

}  // namespace

std::variant<CliRequest, CliHelp, CliUsageError> ParseCommandLine(
    const std::vector<std::string>& arguments) {
  CliRequest request;
  bool inputGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      return CliHelp{};
    }
    if (argument == "--no-auto-orient") {
      request.autoOrient = false;
      continue;
    }
    if (argument.size() > 1 && argument[0] == '-') {
      const auto equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const auto parser = Parsers().find(name);
      if (parser == Parsers().end()) {
        return CliUsageError{"unknown option '" + name + "'"};
      }
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return CliUsageError{name + " needs a value"};
      }
      if (const auto problem = parser->second(value, request)) {
        return CliUsageError{name + ": " + *problem};
      }
    } else if (!inputGiven) {
      request.input = argument;
      inputGiven = true;
    } else {
      return CliUsageError{"more than one input picture ('" + request.input + "', '" + argument +
                           "')"};
    }
  }
  if (!inputGiven || request.input.empty()) {
    return CliUsageError{"no input picture given"};
  }
  if (request.prg.empty() && request.bmp.empty() && request.exportC.empty() &&
      request.workBmp.empty() && request.inputBmp.empty() && request.runPrg.empty() &&
      request.png.empty() && request.petmate.empty() && request.seq.empty() &&
      request.asmFile.empty()) {
    return CliUsageError{
        "nothing to write: give --prg, --run-prg, --bmp, --png, --petmate, --seq, --asm, "
        "--export, --work-bmp or --input-bmp"};
  }
  if (request.scaleGiven && request.png.empty()) {
    return CliUsageError{"--scale needs --png: it enlarges the PNG picture"};
  }
  if (request.asmDialectGiven && request.asmFile.empty()) {
    return CliUsageError{"--asm-dialect needs --asm: it chooses the assembler of that file"};
  }
  if (request.offsetGiven && request.options.fit != FitMode::Original) {
    return CliUsageError{
        "--offset needs --fit original: the other fits scale the whole picture into the screen"};
  }
  if (!request.exportC.empty() && !request.options.upperCharset) {
    return CliUsageError{
        "--export needs --charset upper: the C array carries no character set, so it is only "
        "written for screens converted with the upper-case set"};
  }
  if (const auto problem = CheckModeOptions(request)) {
    return CliUsageError{*problem};
  }
  if (request.options.dithering == Dithering::StevensonArce && !request.brightnessGiven) {
    request.options.brightness = Brightness::Reduced;  // as the window forces it
  }
  return request;
}

}  // namespace glyphmill
