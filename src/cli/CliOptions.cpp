#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <map>
#include <thread>

#include "core/Integer.h"

namespace glyphmill {

const char* OutputKindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::InputBmp:
      return "input-bmp";
    case OutputKind::WorkBmp:
      return "work-bmp";
    case OutputKind::Prg:
      return "prg";
    case OutputKind::Bmp:
      return "bmp";
    case OutputKind::CSource:
      return "export";
    case OutputKind::RunPrg:
      return "run-prg";
    case OutputKind::Png:
      return "png";
    case OutputKind::Petmate:
      return "petmate";
    case OutputKind::Seq:
      return "seq";
    case OutputKind::Asm:
      return "asm";
  }
  return "";
}

bool CliRequest::Writes(OutputKind kind) const {
  return std::ranges::any_of(files,
                             [kind](const NamedOutput& named) { return named.kind == kind; }) ||
         std::ranges::find(formats, kind) != formats.end();
}

namespace {

constexpr OutputKind kAllKinds[] = {OutputKind::InputBmp, OutputKind::WorkBmp, OutputKind::Prg,
                                    OutputKind::Bmp,      OutputKind::CSource, OutputKind::RunPrg,
                                    OutputKind::Png,      OutputKind::Petmate, OutputKind::Seq,
                                    OutputKind::Asm};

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

Parser File(OutputKind kind) {
  return [kind](const std::string& value, CliRequest& request) -> std::optional<std::string> {
    if (value.empty()) {
      return std::string("an empty file name");
    }
    std::erase_if(request.files, [kind](const NamedOutput& named) { return named.kind == kind; });
    request.files.push_back({kind, value});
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

std::optional<std::string> ParseFormats(const std::string& value, CliRequest& request) {
  request.formats.clear();
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    const std::string name = value.substr(start, comma - start);
    const auto kind = std::ranges::find_if(
        kAllKinds, [&name](OutputKind k) { return name == OutputKindName(k); });
    if (kind == std::end(kAllKinds)) {
      return "unknown format '" + name + "'";
    }
    if (std::ranges::find(request.formats, *kind) == request.formats.end()) {
      request.formats.push_back(*kind);
    }
    start = comma + 1;
  }
  std::ranges::sort(request.formats);  // the order files are written in
  return std::nullopt;
}

std::optional<std::string> ParseOutDir(const std::string& value, CliRequest& request) {
  if (value.empty()) {
    return std::string("an empty folder name");
  }
  request.outDir = value;
  return std::nullopt;
}

std::optional<std::string> ParseJobs(const std::string& value, CliRequest& request) {
  const auto jobs = ParseInteger(value);
  if (!jobs || *jobs < 1 || *jobs > 1024) {
    return "jobs '" + value + "' is not a whole number from 1 to 1024";
  }
  request.jobs = *jobs;
  return std::nullopt;
}

struct ValueOption {
  const char* group;
  const char* names;
  const char* value;  // the value's shape in the help
  const char* help;
  Parser parse;
};

// Every option with a value, grouped as the help shows them.
std::vector<ValueOption> ValueOptions() {
  return {
      {"Conversion", "--mode", "classic|best",
       "classic: reduce to the palette, then pick characters (the window's conversion, the "
       "default); best: for every cell the colour and character that look closest",
       ParseMode},
      {"Conversion", "--metric", "oklab|rgb|perceptual",
       "best: how colour differences are measured (oklab)", ParseMetric},
      {"Picture", "--format", "auto|bmp|jpeg|gif",
       "format to try first; the content decides if it fails (auto)",
       Choice<FormatHint>({{"auto", FormatHint::Any},
                           {"bmp", FormatHint::Bmp},
                           {"jpeg", FormatHint::Jpeg},
                           {"gif", FormatHint::Gif}},
                          &CliRequest::format, "format")},
      {"Picture", "--fit", "stretch|aspect|original",
       "stretch to 320 x 200 (default), fit keeping the aspect ratio, or place at the picture's "
       "own size",
       ParseFit},
      {"Picture", "--scaling", "nearest|smooth",
       "stretch and aspect: nearest pixel, or the average of the area each pixel covers (nearest "
       "in classic, smooth in best)",
       ParseScaling},
      {"Picture", "--offset", "X,Y",
       "with --fit original: the picture pixel at the top-left corner; brought into range (0,0)",
       ParseOffset},
      {"Colours", "--palette", "vice|ccs|pepto|colodore|FILE.bin",
       "built-in palette (vice) or a 64-byte palette file", ParsePalette},
      {"Colours", "--brightness", "normal|reduced",
       "classic: channel weights (normal; reduced with stevenson-arce)", ParseBrightness},
      {"Colours", "--dither", "none|stevenson-arce|floyd-steinberg",
       "error diffusion (none): stevenson-arce in classic mode, floyd-steinberg in best mode",
       ParseDither},
      {"Colours", "--background", "auto|0..15",
       "$D021 colour; auto takes the most frequent colour (classic) or the one of least error "
       "(best)",
       ParseBackground},
      {"Colours", "--charset", "upper|lower", "C64 character set (upper)", ParseCharset},
      {"Output of one picture (each writes one file; - writes to standard output)", "--prg", "FILE",
       "C64 program file of the screen's data, loads at $3C00", File(OutputKind::Prg)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--run-prg",
       "FILE", "C64 program that shows the screen: LOAD, RUN, any key", File(OutputKind::RunPrg)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--bmp", "FILE",
       "the converted screen as a 320 x 200 BMP", File(OutputKind::Bmp)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--png", "FILE",
       "the converted screen as PNG", File(OutputKind::Png)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--petmate",
       "FILE.petmate", "workspace for the Petmate PETSCII editor", File(OutputKind::Petmate)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--seq",
       "FILE.seq", "PETSCII stream that draws the screen when printed", File(OutputKind::Seq)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--asm", "FILE",
       "assembler source with the screen's data and labels", File(OutputKind::Asm)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--export",
       "FILE.c", "C array for a PETSCII editor (upper set only)", File(OutputKind::CSource)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--work-bmp",
       "FILE",
       "the picture after colour reduction (classic) or the placed full-colour picture that was "
       "matched (best), as BMP",
       File(OutputKind::WorkBmp)},
      {"Output of one picture (each writes one file; - writes to standard output)", "--input-bmp",
       "FILE", "the placed 320 x 200 input picture, as BMP", File(OutputKind::InputBmp)},
      {"Output settings", "--scale", "1..8", "PNG: each C64 pixel N x N pixels (1)", ParseScale},
      {"Output settings", "--asm-dialect", "acme|ca65|64tass",
       "assembler source: the assembler (acme)", ParseAsmDialect},
      {"Output settings", "--border", "auto|0..15",
       "$D020 colour of the runnable PRG, Petmate and assembler source; auto takes the background",
       ParseBorder},
      {"Batch (many pictures or folders)", "--out-dir", "DIR",
       "write each picture's files as DIR/NAME.EXT, keeping sub-folders with --recursive",
       ParseOutDir},
      {"Batch (many pictures or folders)", "--formats", "LIST",
       "the files to write, comma-separated: prg, run-prg, bmp, png, petmate, seq, asm, export, "
       "work-bmp, input-bmp (NAME.prg, .prg, .bmp, .png, .petmate, .seq, .a/.s/.asm by dialect, "
       ".c, .work.bmp, .input.bmp)",
       ParseFormats},
      {"Batch (many pictures or folders)", "-j,--jobs", "N",
       "pictures converted at once (the number of cores)", ParseJobs},
  };
}

const char* const kDescription =
    "Turns pictures into Commodore 64 PETSCII screens, as the Glyphmill window does with its "
    "default settings, and writes the files you ask for. INPUT is a picture, - for standard "
    "input, or (with --out-dir) a folder of pictures.";

const char* const kFooter = R"(
Existing files are replaced (each file is written whole or not at all); with
--skip-existing a batch leaves out the pictures whose files are all there.

Exit status: 0 success; 1 a picture or file could not be read or written (the
others are still converted); 2 bad usage, before any work.

Examples:
  glyphmill-cli photo.jpg --mode best --run-prg photo.prg

  glyphmill-cli photos/ --recursive --out-dir c64 --formats run-prg,png --json > report.json)";

// Help texts broken into lines of at most `width` characters at spaces; the
// help indents each further line under the first.
std::string Wrap(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::size_t lineStart = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(start, end - start);
    if (wrapped.size() > lineStart && wrapped.size() - lineStart + 1 + word.size() > width) {
      wrapped += '\n';
      lineStart = wrapped.size();
    } else if (wrapped.size() > lineStart) {
      wrapped += ' ';
    }
    wrapped += word;
    start = end + 1;
  }
  return wrapped;
}

constexpr std::size_t kHelpColumn = 34;
constexpr std::size_t kHelpWidth = 80;

// Checks across options, once all are read.
std::optional<std::string> CheckRequest(CliRequest& request) {
  if (request.inputs.empty() ||
      std::ranges::any_of(request.inputs, [](const std::string& input) { return input.empty(); })) {
    return "no input picture given";
  }
  if (request.Batch()) {
    if (!request.files.empty()) {
      return std::string("--") + OutputKindName(request.files.front().kind) +
             " names the file of one picture; with --out-dir give the kinds with --formats";
    }
    if (request.formats.empty()) {
      return std::string("--out-dir needs --formats: the kinds of file to write for each picture");
    }
    if (request.Writes(OutputKind::Prg) && request.Writes(OutputKind::RunPrg)) {
      return std::string(
          "--formats prg and run-prg would both write NAME.prg: convert twice into two folders");
    }
  } else {
    if (!request.formats.empty()) {
      return std::string("--formats needs --out-dir DIR: the folder the files are written into");
    }
    if (request.recursive || request.skipExisting) {
      return std::string(request.recursive ? "--recursive" : "--skip-existing") +
             " needs --out-dir: it belongs to a batch";
    }
    if (request.inputs.size() > 1) {
      return "more than one input picture ('" + request.inputs[0] + "', '" + request.inputs[1] +
             "'): give --out-dir DIR and --formats LIST for a batch";
    }
    if (request.files.empty()) {
      return std::string(
          "nothing to write: give --prg, --run-prg, --bmp, --png, --petmate, --seq, --asm, "
          "--export, --work-bmp or --input-bmp, or --out-dir with --formats");
    }
  }
  if (request.json && std::ranges::any_of(request.files, [](const NamedOutput& named) {
        return named.file == "-" || named.file == "/dev/stdout";
      })) {
    return std::string(
        "--json writes the report to standard output, which an output file names too");
  }
  if (request.scaleGiven && !request.Writes(OutputKind::Png)) {
    return std::string("--scale needs --png: it enlarges the PNG picture");
  }
  if (request.asmDialectGiven && !request.Writes(OutputKind::Asm)) {
    return std::string("--asm-dialect needs --asm: it chooses the assembler of that file");
  }
  if (request.offsetGiven && request.options.fit != FitMode::Original) {
    return std::string(
        "--offset needs --fit original: the other fits scale the whole picture into the screen");
  }
  if (request.Writes(OutputKind::CSource) && !request.options.upperCharset) {
    return std::string(
        "--export needs --charset upper: the C array carries no character set, so it is only "
        "written for screens converted with the upper-case set");
  }
  if (const auto problem = CheckModeOptions(request)) {
    return problem;
  }
  if (request.options.dithering == Dithering::StevensonArce && !request.brightnessGiven) {
    request.options.brightness = Brightness::Reduced;  // as the window forces it
  }
  return std::nullopt;
}

}  // namespace

std::variant<CliRequest, CliHelp, CliUsageError> ParseCommandLine(
    const std::vector<std::string>& arguments) {
  CliRequest request;
  CLI::App app(Wrap(kDescription, kHelpWidth) + "\n", "glyphmill-cli");
  app.footer(kFooter);
  app.get_formatter()->column_width(kHelpColumn);
  app.get_formatter()->label("OPTIONS", "options");
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_version_flag("--version", std::string("glyphmill-cli ") + GLYPHMILL_VERSION,
                       "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.add_option("INPUT", request.inputs, "pictures, folders, - for standard input")->type_name("");
  for (ValueOption& option : ValueOptions()) {
    const std::string names = option.names;
    const std::string name =
        names.substr(names.find(',') == std::string::npos ? 0 : names.find(',') + 1);
    app.add_option_function<std::string>(
           option.names,
           [&request, name, parse = std::move(option.parse)](const std::string& value) {
             if (const auto problem = parse(value, request)) {
               throw CLI::ValidationError(name, *problem);
             }
           },
           Wrap(option.help, kHelpWidth - kHelpColumn))
        ->type_name(option.value)
        ->group(option.group);
  }
  const auto help = [](const char* text) { return Wrap(text, kHelpWidth - kHelpColumn); };
  app.add_flag_callback(
         "--no-auto-orient", [&request] { request.autoOrient = false; },
         help("keep the stored orientation instead of turning the picture as its "
              "EXIF or HEIF data says"))
      ->group("Picture");
  app.add_flag("-r,--recursive", request.recursive, "walk the sub-folders of folders too")
      ->group("Batch (many pictures or folders)");
  app.add_flag("--skip-existing", request.skipExisting,
               help("leave out the pictures whose files are all there already"))
      ->group("Batch (many pictures or folders)");
  app.add_flag("-q,--quiet", request.quiet, "no progress line")->group("Report");
  app.add_flag("--json", request.json,
               help("write a JSON report to standard output: for each picture its status, the "
                    "reason when it failed, the background, the colour counts, the files "
                    "written and the time taken"))
      ->group("Report");

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return CliHelp{app.help()};
  } catch (const CLI::CallForVersion& version) {
    return CliHelp{std::string(version.what()) + "\n"};
  } catch (const CLI::ParseError& error) {
    return CliUsageError{error.what()};
  }
  if (const auto problem = CheckRequest(request)) {
    return CliUsageError{*problem};
  }
  return request;
}

}  // namespace glyphmill
