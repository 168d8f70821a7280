/*
 * Turns the words of a command line into a checked CliRequest, a help text or a usage error.
 * ParseCommandLine builds a CLI11 app from the table of ValueOptions; while CLI11 parses, the
 * small parsers look at one value at a time and store it in the shared request. CheckRequest then
 * compares the options with each other and ends in CheckModeOptions, which fills in the defaults
 * that depend on other options. The conversion options are therefore final only after both steps.
 * Formats are told apart by their addresses in the list of OutputFormats, which also supplies the
 * output options and the names in many messages.
 */
#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "engine/Clip.h"
#include "engine/Integer.h"
#include "formats/AsmSource.h"

namespace glyphmill {

// True when the format is asked for either way: by an option that names one file, or by the list
// of --formats. Both compare addresses, so the argument must be the very object from
// OutputFormats; a copy with the same id would not be found.
bool CliRequest::Writes(const OutputFormat& format) const {
  return std::ranges::any_of(
             files, [&format](const NamedOutput& named) { return named.format == &format; }) ||
         std::ranges::find(formats, &format) != formats.end();
}

// The named files that gather a whole batch, in the order they were stored. Outside a batch the
// result is empty, even when such a file is named, because it is then the file of one picture.
std::vector<NamedOutput> CliRequest::BatchFiles() const {
  std::vector<NamedOutput> batchFiles;
  if (Batch()) {
    std::ranges::copy_if(files, std::back_inserter(batchFiles), [](const NamedOutput& named) {
      return named.format->batchFile != nullptr;
    });
  }
  return batchFiles;
}

// Asking for all frames is not enough: at least one of the formats written must be able to hold a
// clip. With all frames wanted and only still formats chosen this is false.
bool CliRequest::WantsClip() const {
  return allFrames && std::ranges::any_of(OutputFormats(), [this](const OutputFormat* format) {
           return format->holdsClip && Writes(*format);
         });
}

// Fills the gaps an unset option leaves: scale 1 and the Acme dialect. The request keeps both as
// optionals so that CheckRequest can still tell a default from a value the user typed; border and
// disk name are passed on as they are.
SaveSettings CliRequest::Settings() const {
  SaveSettings settings;
  settings.border = border;
  settings.scale = scale.value_or(1);
  settings.dialect = asmDialect.value_or(AsmDialect::Acme);
  settings.diskName = diskName;
  return settings;
}

namespace {

// Why an option or a combination of them cannot be taken.
Error Usage(std::string reason) {
  return Error(ErrorKind::BadValue, std::move(reason));
}

using Parser = std::function<Result<void>(const std::string&, CliRequest&)>;

// Makes a parser for an option that is a plain choice from a table, storing the result through the
// member pointer. The table is copied into the closure because the caller passes a temporary; the
// name is kept only as a pointer, so it has to be a string that lives as long as the parser, such
// as a literal.
template <typename T>
Parser Choice(std::map<std::string, T> choices, T CliRequest::*field, const char* name) {
  return [choices, field, name](const std::string& value, CliRequest& request) -> Result<void> {
    const auto found = choices.find(value);
    if (found == choices.end()) {
      return Usage(std::string("unknown ") + name + " '" + value + "'");
    }
    request.*field = found->second;
    return {};
  };
}

// Makes the parser of one format's own option. The closure and the stored NamedOutput both keep
// the address of the format, so it must outlive the parser and the request.
Parser File(const OutputFormat& format) {
  return [&format](const std::string& value, CliRequest& request) -> Result<void> {
    if (value.empty()) {
      return Usage(std::string("an empty file name"));
    }
    // Removes an earlier entry of the same format before adding the new one, so the request holds
    // at most one named file per format and the last name wins.
    std::erase_if(request.files,
                  [&format](const NamedOutput& named) { return named.format == &format; });
    request.files.push_back({&format, value});
    return {};
  };
}

Result<void> ParseFit(const std::string& value, CliRequest& request) {
  static const std::map<std::string, FitMode> kModes = {{"stretch", FitMode::Stretch},
                                                        {"aspect", FitMode::KeepAspect},
                                                        {"original", FitMode::Original}};
  // The lookup is exact, as in the other word options here: "aspect" is found, while "Aspect" or
  // "asp" is refused.
  const auto found = kModes.find(value);
  if (found == kModes.end()) {
    return Usage("unknown fit '" + value + "'");
  }
  request.options.fit = found->second;
  return {};
}

// Accepts "auto" or a pair. The flag and the stored offset exclude each other: each branch clears
// or unsets what the other form would have left, so the request cannot ask for both a fixed and a
// searched offset.
Result<void> ParseOffset(const std::string& value, CliRequest& request) {
  if (value == "auto") {
    request.alignOffset = true;
    request.offset.reset();
    return {};
  }
  request.alignOffset = false;
  const auto comma = value.find(',');
  const auto x = ParseInteger(value.substr(0, comma));
  // Without a comma the first substr takes the whole text and y stays empty, so "12" is refused.
  // "3,-4" splits at index 1 into "3" and "-4" and is stored as that pair.
  const auto y = comma == std::string::npos ? std::nullopt : ParseInteger(value.substr(comma + 1));
  // The limits are those of std::int16_t, which makes the two casts below exact: 32767 is taken,
  // 32768 is refused instead of wrapping to a negative number.
  if (!x || !y || *x < -32768 || *x > 32767 || *y < -32768 || *y > 32767) {
    return Usage("offset '" + value + "' is not X,Y with whole numbers from -32768 to 32767");
  }
  request.offset = Offsets{static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
  return {};
}

Result<void> ParsePalette(const std::string& value, CliRequest& request) {
  static const std::map<std::string, Palette> kPresets = {{"vice", kVicePreset},
                                                          {"ccs", kCcsPreset},
                                                          {"pepto", kPeptoPreset},
                                                          {"colodore", kColodorePreset}};
  // A word that is no preset is not an error here but becomes a file name, so a misspelt preset
  // such as "Vice" ends up in paletteFile. Choosing a preset clears that name, which keeps the two
  // sources from competing.
  const auto found = kPresets.find(value);
  if (found != kPresets.end()) {
    request.options.palette = found->second;
    request.paletteFile.clear();
  } else if (value.empty()) {
    return Usage(std::string("an empty palette name"));
  } else {
    request.paletteFile = value;
  }
  return {};
}

Result<void> ParseBrightness(const std::string& value, CliRequest& request) {
  if (value != "normal" && value != "reduced") {
    return Usage("unknown brightness '" + value + "'");
  }
  // Goes to the request and not straight into the conversion options: CheckModeOptions has to know
  // whether a brightness was given at all, both to refuse it in best mode and to choose a default
  // from the dithering.
  request.brightness = value == "normal" ? Brightness::Normal : Brightness::Reduced;
  return {};
}

Result<void> ParseDither(const std::string& value, CliRequest& request) {
  static const std::map<std::string, Dithering> kKinds = {
      {"none", Dithering::None},
      {"stevenson-arce", Dithering::StevensonArce},
      {"floyd-steinberg", Dithering::FloydSteinberg}};
  const auto found = kKinds.find(value);
  if (found == kKinds.end()) {
    return Usage("unknown dithering '" + value + "'");
  }
  request.options.dithering = found->second;
  return {};
}

Result<void> ParseMode(const std::string& value, CliRequest& request) {
  if (value != "classic" && value != "best") {
    return Usage("unknown mode '" + value + "'");
  }
  request.options.mode = value == "best" ? ConversionMode::Best : ConversionMode::Classic;
  return {};
}

Result<void> ParseMetric(const std::string& value, CliRequest& request) {
  static const std::map<std::string, Metric> kMetrics = {{"oklab", Metric::Oklab},
                                                         {"rgb", Metric::Rgb},
                                                         {"perceptual", Metric::Perceptual},
                                                         {"structure", Metric::Structure}};
  const auto found = kMetrics.find(value);
  if (found == kMetrics.end()) {
    return Usage("unknown metric '" + value + "'");
  }
  // Stays an optional of the request until CheckModeOptions, so that even the default metric is
  // refused in classic mode when it is spelled out.
  request.metric = found->second;
  return {};
}

Result<void> ParseScaling(const std::string& value, CliRequest& request) {
  if (value != "nearest" && value != "smooth") {
    return Usage("unknown scaling '" + value + "'");
  }
  request.scaling = value == "smooth" ? Scaling::Smooth : Scaling::Nearest;
  return {};
}

// Options that only one of the two conversions has are refused in the other,
// with the reason, rather than silently ignored; the options the request
// settles are taken into the conversion's.
Result<void> CheckModeOptions(CliRequest& request) {
  // The mode and the dithering are stored directly by their parsers and are final by now. The
  // refusals below come first; only a combination that passes them has its defaults filled in.
  const bool best = request.options.mode == ConversionMode::Best;
  const Dithering dithering = request.options.dithering;
  if (!best && dithering == Dithering::FloydSteinberg) {
    return Usage(
        "--dither floyd-steinberg needs --mode best: the classic mode diffuses with "
        "stevenson-arce");
  }
  if (!best && request.metric) {
    return Usage(
        "--metric needs --mode best: the classic mode matches colours by the --brightness "
        "weights");
  }
  if (best && dithering == Dithering::StevensonArce) {
    return Usage(
        "--dither stevenson-arce belongs to the classic mode: --mode best dithers with "
        "floyd-steinberg");
  }
  if (best && request.brightness) {
    return Usage(
        "--brightness belongs to the classic mode: --mode best measures colours with --metric");
  }
  // Tests whether the options were given, not what they say, so "--glyphs all" is refused in
  // classic mode too. When both are present the message names --glyphs.
  if (!best && (request.glyphs || request.excludes)) {
    return Usage(std::string(request.glyphs ? "--glyphs" : "--exclude-codes") +
                 " needs --mode best: the classic mode's character search takes every glyph");
  }
  // The word can only be resolved now, because the graphics set depends on the charset and
  // --charset may be read after --glyphs. An unset optional equals neither word, so without the
  // option the default mask stays; a word other than "graphics" and "all" is taken as the name of
  // a file.
  if (request.glyphs == "graphics") {
    request.options.glyphs = GraphicsGlyphs(request.options.charset);
  } else if (request.glyphs && request.glyphs != "all") {
    request.glyphFile = *request.glyphs;
  }
  // The exclusions must come after the choice above, which assigns the whole mask and would bring
  // the excluded codes back. With no --exclude-codes the mask to remove is whatever the request
  // started with.
  request.options.glyphs &= ~request.excludedCodes;
  // With a glyph file the final set is not known at this point, since only its name has been
  // stored, so the test for an empty choice is left out for that case.
  if (request.glyphFile.empty() && !LeavesAGlyph(request.options.glyphs)) {
    return Usage(
        std::string("--exclude-codes leaves nothing but the space: every screen would be blank"));
  }
  if (request.options.refine) {
    if (!best) {
      return Usage("--refine needs --mode best: it chooses the best match's cells again");
    }
    // An unset metric counts as structure, the default assigned further down, so "--mode best
    // --refine" passes without naming a metric while "--metric rgb" beside it is refused.
    if (request.metric.value_or(Metric::Structure) != Metric::Structure) {
      return Usage("--refine needs --metric structure, whose objective it widens across the cells");
    }
    // Only Floyd-Steinberg needs testing here: best mode with Stevenson-Arce has already been
    // turned away above.
    if (dithering == Dithering::FloydSteinberg) {
      return Usage(
          "--refine does not go with --dither floyd-steinberg: both pass each cell's "
          "error on, in different ways");
    }
  }
  // Has to be asked before the next assignment, which gives the scaling a value whether the user
  // chose one or not.
  if (request.scaling && request.options.fit == FitMode::Original) {
    return Usage("--scaling does not apply to --fit original, which places the picture unscaled");
  }
  // The default follows the mode, smooth for best and nearest for classic, but a value the user
  // gave wins: "--mode best --scaling nearest" stays nearest.
  request.options.scaling = request.scaling.value_or(best ? Scaling::Smooth : Scaling::Nearest);
  request.options.metric = request.metric.value_or(Metric::Structure);
  // As the window forces it: Stevenson-Arce diffuses with the reduced weights.
  request.options.brightness = request.brightness.value_or(
      dithering == Dithering::StevensonArce ? Brightness::Reduced : Brightness::Normal);
  request.options.offsets = request.offset.value_or(Offsets{});
  return {};
}

Result<void> ParseBackground(const std::string& value, CliRequest& request) {
  if (value == "auto") {
    // An empty background stands for auto, so the word needs no reserved colour number; 0 remains
    // an ordinary colour.
    request.options.background.reset();
    return {};
  }
  const auto colour = ParseInteger(value);
  // The test for a missing number comes first, because the comparisons read the value. 15 is
  // accepted and 16 refused, so the conversion to ColourIndex sees only 0 to 15.
  if (!colour || *colour < 0 || *colour > 15) {
    return Usage("background '" + value + "' is not auto or a colour number 0..15");
  }
  request.options.background = ColourIndex(*colour);
  return {};
}

Result<void> ParseCharset(const std::string& value, CliRequest& request) {
  if (value != "upper" && value != "lower") {
    return Usage("unknown charset '" + value + "'");
  }
  request.options.charset = value == "upper" ? CharacterSet::Upper : CharacterSet::Lower;
  return {};
}

Result<void> ParseGlyphs(const std::string& value, CliRequest& request) {
  if (value.empty()) {
    return Usage(std::string("an empty glyph list name"));
  }
  // Only the text is kept. Whether it is a keyword or a file is decided in CheckModeOptions, once
  // the charset is known.
  request.glyphs = value;
  return {};
}

Result<void> ParseExcludeCodes(const std::string& value, CliRequest& request) {
  const Result<GlyphMask> list = ParseCodeList(value);
  if (!list) {
    return list.Failure();
  }
  // Collects the codes in a mask of their own instead of clearing them in the conversion options,
  // where a later choice of glyphs would overwrite the result. The separate flag records that the
  // option was used, which the mask alone could not show if it held no codes.
  request.excludedCodes |= *list;
  request.excludes = true;
  return {};
}

Result<void> ParseDiskName(const std::string& value, CliRequest& request) {
  request.diskName = value;
  return {};
}

Result<void> ParseScale(const std::string& value, CliRequest& request) {
  const auto scale = ParseInteger(value);
  if (!scale || *scale < 1 || *scale > 8) {
    return Usage("scale '" + value + "' is not a whole number from 1 to 8");
  }
  request.scale = *scale;
  return {};
}

Result<void> ParseAsmDialect(const std::string& value, CliRequest& request) {
  const auto dialect = AsmDialectNamed(value);
  if (!dialect) {
    return Usage("unknown assembler '" + value + "'");
  }
  request.asmDialect = *dialect;
  return {};
}

Result<void> ParseBorder(const std::string& value, CliRequest& request) {
  if (value == "auto") {
    request.border.reset();
    return {};
  }
  const auto colour = ParseInteger(value);
  if (!colour || *colour < 0 || *colour > 15) {
    return Usage("border '" + value + "' is not auto or a colour number 0..15");
  }
  request.border = *colour;
  return {};
}

// Splits the list at its commas, drops duplicates and puts the formats in registry order, so the
// order the user typed has no effect. An unknown name ends the parse at once.
Result<void> ParseFormats(const std::string& value, CliRequest& request) {
  request.formats.clear();
  std::size_t start = 0;
  // The test is <= so that an empty piece after a last comma is looked up as a name and not
  // skipped. For "aa,bb" the first comma is at 3-1=2 and start becomes 3; the next search finds
  // nothing, the end is clamped to 5, start becomes 6 and the loop stops.
  while (start <= value.size()) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    const std::string name = value.substr(start, comma - start);
    const OutputFormat* format = OutputFormatNamed(name);
    if (format == nullptr) {
      return Usage("unknown format '" + name + "'");
    }
    if (std::ranges::find(request.formats, format) == request.formats.end()) {
      request.formats.push_back(format);
    }
    start = comma + 1;
  }
  // The order files are written in: the registry's.
  const auto all = OutputFormats();
  // Sorts by each format's position in the registry. The projection searches the list every time,
  // and since the entries came from it by name they are expected to be found.
  std::ranges::sort(request.formats, {}, [&all](const OutputFormat* format) {
    return std::ranges::find(all, format) - all.begin();
  });
  return {};
}

Result<void> ParseOutDir(const std::string& value, CliRequest& request) {
  if (value.empty()) {
    return Usage(std::string("an empty folder name"));
  }
  request.outDir = value;
  return {};
}

Result<void> ParseJobs(const std::string& value, CliRequest& request) {
  const auto jobs = ParseInteger(value);
  if (!jobs || *jobs < 1 || *jobs > 1024) {
    return Usage("jobs '" + value + "' is not a whole number from 1 to 1024");
  }
  request.jobs = *jobs;
  return {};
}

Result<void> ParseFrames(const std::string& value, CliRequest& request) {
  if (value != "first" && value != "all") {
    return Usage("frames '" + value + "' is not first or all");
  }
  request.allFrames = value == "all";
  return {};
}

Result<void> ParseMaxFrames(const std::string& value, CliRequest& request) {
  const auto frames = ParseInteger(value);
  if (!frames || *frames < 1 || *frames > kMaxClipFrames) {
    return Usage("max-frames '" + value + "' is not a whole number from 1 to " +
                 std::to_string(kMaxClipFrames));
  }
  request.maxFrames = *frames;
  return {};
}

Result<void> ParseCoherence(const std::string& value, CliRequest& request) {
  char* end = nullptr;
  const double coherence = std::strtod(value.c_str(), &end);
  // strtod stops at the first character it cannot use, so the end must be the end of the text:
  // "0.5x" is refused. Empty text needs its own test because there start and end coincide. Writing
  // !(coherence >= 0) also refuses NaN, for which coherence < 0 would be false.
  if (value.empty() || end != value.c_str() + value.size() || !(coherence >= 0) || coherence > 1) {
    return Usage("coherence '" + value + "' is not a number from 0 to 1");
  }
  request.coherence = coherence;
  return {};
}

// Seconds, or a rate: a plain positive decimal number.
std::optional<double> ParsePositive(const std::string& value, bool zeroAllowed) {
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // strtod reads words such as "inf" and "nan" as numbers, hence the test for a finite value. The
  // upper limit of one million also turns away finite but absurd input such as "1e300".
  if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(number) ||
      number < 0 || (number == 0 && !zeroAllowed) || number > 1e6) {
    return std::nullopt;
  }
  return number;
}

Result<void> ParseFps(const std::string& value, CliRequest& request) {
  const auto fps = ParsePositive(value, false);
  // ParsePositive has already refused 0 and negative rates; only the tighter ceiling is added
  // here. "0.5" and "50" pass, while "60" is a valid number but too fast.
  if (!fps || *fps > 50) {
    return Usage("fps '" + value + "' is not a number of frames a second above 0, at most 50");
  }
  request.clipReading.fps = *fps;
  return {};
}

Result<void> ParseStart(const std::string& value, CliRequest& request) {
  // Zero is allowed here, meaning the very beginning, whereas a duration or a rate of zero is
  // refused.
  const auto start = ParsePositive(value, true);
  if (!start) {
    return Usage("start '" + value + "' is not a number of seconds");
  }
  request.clipReading.start = *start;
  return {};
}

Result<void> ParseDuration(const std::string& value, CliRequest& request) {
  const auto duration = ParsePositive(value, false);
  if (!duration) {
    return Usage("duration '" + value + "' is not a number of seconds above 0");
  }
  request.clipReading.duration = *duration;
  return {};
}

// One row of the option table: the help needs the first four fields and parsing needs the last.
// ParseCommandLine turns each row into a CLI11 option, so a new option with a value needs a row
// here and a parser.
struct ValueOption {
  std::string group;
  std::string names;
  std::string value;  // the value's shape in the help
  std::string help;
  Parser parse;
};

// The --ID names of the formats, joined: "--png" or "--prg, --run-prg or --bmp".
std::string FormatOptions(bool (*wanted)(const OutputFormat&)) {
  std::vector<std::string> names;
  for (const OutputFormat* format : OutputFormats()) {
    if (wanted(*format)) {
      names.push_back("--" + std::string(format->id));
    }
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator is chosen before each name: nothing before the first, " or " before the last,
    // a comma otherwise. Three names give "a, b or c", two give "a or b", one stands alone, and no
    // match gives empty text.
    text += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// The --formats help: the names, then what each batch file is called.
std::string FormatsHelp() {
  std::string names;
  std::string files;
  for (const OutputFormat* format : OutputFormats()) {
    names += (names.empty() ? "" : ", ") + std::string(format->id);
    std::string suffix = format->batchSuffix(SaveSettings{});
    // The suffix of such a format depends on the dialect, so it is asked for once per choice and
    // the answers are joined with slashes. A choice without a dialect counts as Acme, as it does
    // in Settings.
    if (format->takesDialect) {
      std::string dialects;
      for (const SaveChoice& choice : format->choices) {
        SaveSettings settings;
        settings.dialect = choice.dialect.value_or(AsmDialect::Acme);
        dialects += (dialects.empty() ? "" : "/") + format->batchSuffix(settings);
      }
      suffix = dialects + " by dialect";
    }
    // NAME is written only before the first suffix; the others follow bare, separated by commas,
    // to keep the help short.
    files += (files.empty() ? "NAME" : ", ") + suffix;
  }
  return "the files to write, comma-separated: " + names + " (" + files + ")";
}

// Every option with a value, grouped as the help shows them.
std::vector<ValueOption> ValueOptions() {
  // The order of the rows is the order within each group of the help. The group texts are compared
  // as plain strings, here and by CLI11, so a group's name must be spelled the same in each row
  // and in the flags added later.
  std::vector<ValueOption> options = {
      {"Conversion", "--mode", "classic|best",
       "classic: reduce to the palette, then pick characters (the window's conversion, the "
       "default); best: for every cell the colour and character that look closest",
       ParseMode},
      {"Conversion", "--metric", "oklab|rgb|perceptual|structure",
       "best: how colour differences are measured (structure)", ParseMetric},
      {"Conversion", "--glyphs", "all|graphics|FILE",
       "best: the glyphs cells may take: all (default), graphics (no letters, digits or "
       "punctuation), or those a file lists as screen codes and ranges (0-63,96); the space is "
       "always allowed",
       ParseGlyphs},
      {"Conversion", "--exclude-codes", "LIST",
       "best: screen codes and ranges cells may not take, e.g. 0-63,96 (the space stays)",
       ParseExcludeCodes},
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
      {"Picture", "--offset", "X,Y|auto",
       "with --fit original: the picture pixel at the top-left corner; brought into range (0,0); "
       "auto: of 0 to 7 pixels each way, the one whose screen comes closest to the picture",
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
      {"Output settings", "--scale", "1..8", FormatOptions([](const OutputFormat& f) {
                                               return f.takesScale;
                                             }) + ": each C64 pixel N x N pixels (1)",
       ParseScale},
      {"Output settings", "--disk-name", "NAME",
       "D64: the disk's name, up to 16 characters (the file's name)", ParseDiskName},
      {"Output settings", "--asm-dialect", "acme|ca65|64tass",
       "assembler source: the assembler (acme)", ParseAsmDialect},
      {"Output settings", "--border", "auto|0..15",
       "$D020 colour of " + FormatOptions([](const OutputFormat& f) { return f.takesBorder; }) +
           "; auto takes the background",
       ParseBorder},
      {"Animations", "--frames", "first|all",
       "an animated GIF or WebP, a video (MP4, MOV, WebM, MKV, AVI) or a folder of numbered "
       "pictures: all its frames into " +
           FormatOptions([](const OutputFormat& f) { return f.holdsClip; }) +
           " (the other files take the first frame), or only the first (all)",
       ParseFrames},
      {"Animations", "--max-frames", "N",
       "at most the first N frames (as many as the files hold, at most " +
           std::to_string(kMaxClipFrames) + ")",
       ParseMaxFrames},
      {"Animations", "--fps", "N",
       "a video: frames taken a second (its own rate, at most 25); a folder of numbered "
       "pictures: frames shown a second (25)",
       ParseFps},
      {"Animations", "--start", "SECONDS", "a video: where the clip starts (0)", ParseStart},
      {"Animations", "--duration", "SECONDS", "a video: how long the clip lasts (to the end)",
       ParseDuration},
      {"Animations", "--coherence", "0..1",
       "best: a cell keeps the previous frame's glyph and colour while their error is within "
       "this share of the best error, so still parts do not flicker (0.1)",
       ParseCoherence},
      {"Batch (many pictures or folders)", "--out-dir", "DIR",
       "write each picture's files as DIR/NAME.EXT, keeping sub-folders with --recursive",
       ParseOutDir},
      {"Batch (many pictures or folders)", "--formats", "LIST", FormatsHelp(), ParseFormats},
      {"Batch (many pictures or folders)", "-j,--jobs", "N",
       "pictures converted at once (the number of cores)", ParseJobs},
  };
  // One option per format, each writing one file.
  const auto at = std::ranges::find_if(
      options, [](const ValueOption& option) { return option.group == "Output settings"; });
  // The rows are gathered in a second vector so that the position found above stays valid until
  // the insert; adding to options in between could move its storage. If no row had that group, the
  // position would be the end and the outputs would come last.
  std::vector<ValueOption> outputs;
  for (const OutputFormat* format : OutputFormats()) {
    outputs.push_back({"Output of one picture (each writes one file; - writes to standard output)",
                       "--" + std::string(format->id), std::string(format->valueName),
                       std::string(format->help), File(*format)});
  }
  options.insert(at, outputs.begin(), outputs.end());
  return options;
}

const char* const kDescription =
    "Turns pictures into Commodore 64 PETSCII screens, as the Glyphmill window does with its "
    "default settings, and writes the files you ask for. INPUT is a picture, - for standard "
    "input, or (with --out-dir) a folder of pictures.";

// Laid out by hand and passed to CLI11 as it is, unlike the description, which goes through Wrap.
// Line breaks and indents in this text are therefore what the user sees.
const char* const kFooter = R"(
Existing files are replaced (each file is written whole or not at all); with
--skip-existing a batch leaves out the pictures whose files are all there.

Exit status:
  0  every picture converted and every file written
  1  a picture or file could not be read or written (the others are still
     converted)
  2  bad usage, found before any work

Examples:
  glyphmill-cli photo.jpg --mode best --run-prg photo.prg

  glyphmill-cli photos/ --recursive --out-dir c64 --formats run-prg,png --json > report.json)";

// The usage line names INPUT and the description says what it is: no list
// of that one argument, which the manual page would show as a section of
// its own.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_positionals(const CLI::App*) const override { return {}; }
};

// Help texts broken into lines of at most `width` characters at spaces; the
// help indents each further line under the first.
std::string Wrap(const std::string& text, std::size_t width) {
  // Builds the result word by word, with lineStart marking where the current line begins in it.
  // With width 5, "aa bb cc" first grows to "aa bb", since 2+1+2 is not above 5; adding "cc" would
  // make 8, so it starts a new line.
  std::string wrapped;
  std::size_t lineStart = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string word = text.substr(start, end - start);
    // The first part holds only when the line already has text. Without it a word longer than the
    // width would be preceded by an empty line; as it is, such a word gets a line of its own and
    // is not cut.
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

// The two widths belong together: option texts start after 34 columns and are wrapped at 80-34=46
// characters, so the help stays within 80.
constexpr std::size_t kHelpColumn = 34;
constexpr std::size_t kHelpWidth = 80;

// Checks across options, once all are read.
Result<void> CheckRequest(CliRequest& request) {
  // An empty argument, as a shell passes for an unset quoted variable, is treated like no picture
  // at all. A lone "-" is not empty and passes.
  if (request.inputs.empty() ||
      std::ranges::any_of(request.inputs, [](const std::string& input) { return input.empty(); })) {
    return Usage("no input picture given");
  }
  // Recognises a batch without a folder: several pictures whose named outputs all gather a whole
  // batch. One output without a batchFile is enough to make this false, and the test for a
  // non-empty list is needed because all_of holds for an empty one.
  request.batchFilesOnly = request.outDir.empty() && request.inputs.size() > 1 &&
                           request.formats.empty() && !request.files.empty() &&
                           std::ranges::all_of(request.files, [](const NamedOutput& named) {
                             return named.format->batchFile != nullptr;
                           });
  if (request.Batch()) {
    const std::vector<NamedOutput> batchFiles = request.BatchFiles();
    // In a batch a named file must be one that holds all the pictures; otherwise every picture
    // would be written to the same name.
    for (const NamedOutput& named : request.files) {
      if (named.format->batchFile == nullptr) {
        return Usage(
            "--" + std::string(named.format->id) +
            " names the file of one picture; with --out-dir give the kinds with --formats");
      }
    }
    if (request.formats.empty() && batchFiles.empty()) {
      return Usage(
          std::string("--out-dir needs --formats: the kinds of file to write for each picture"));
    }
    // A gathering file needs all pictures of the batch to be complete, so leaving some out because
    // their own files exist would produce it with gaps.
    if (request.skipExisting && !batchFiles.empty()) {
      return Usage("--skip-existing leaves pictures out, but --" +
                   std::string(batchFiles.front().format->id) +
                   " holds every picture of the batch");
    }
    // Two formats whose batch files have one name cannot both be written.
    const SaveSettings settings = request.Settings();
    // Looks at each pair once by comparing a format only with those before it. The suffixes are
    // taken with the request's real settings, because the dialect can change a suffix and so
    // decide whether two formats collide.
    for (std::size_t i = 0; i < request.formats.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        const std::string suffix = request.formats[i]->batchSuffix(settings);
        if (request.formats[j]->batchSuffix(settings) == suffix) {
          return Usage("--formats " + std::string(request.formats[j]->id) + " and " +
                       std::string(request.formats[i]->id) + " would both write NAME" + suffix +
                       ": convert twice into two folders");
        }
      }
    }
  } else {
    if (!request.formats.empty()) {
      return Usage(
          std::string("--formats needs --out-dir DIR: the folder the files are written into"));
    }
    if (request.recursive || request.skipExisting) {
      return Usage(std::string(request.recursive ? "--recursive" : "--skip-existing") +
                   " needs --out-dir: it belongs to a batch");
    }
    // Reached only when the request is no batch, so several pictures would have to share one set
    // of output names.
    if (request.inputs.size() > 1) {
      return Usage("more than one input picture ('" + request.inputs[0] + "', '" +
                   request.inputs[1] + "'): give --out-dir DIR and --formats LIST for a batch");
    }
    if (request.files.empty()) {
      return Usage("nothing to write: give " +
                   FormatOptions([](const OutputFormat&) { return true; }) +
                   ", or --out-dir with --formats");
    }
  }
  // Standard output can carry either the report or a file, not both mixed. The comparison is by
  // spelling, covering "-" and "/dev/stdout".
  if (request.json && std::ranges::any_of(request.files, [](const NamedOutput& named) {
        return named.file == "-" || named.file == "/dev/stdout";
      })) {
    return Usage(
        std::string("--json writes the report to standard output, which an output file names too"));
  }
  // Asks whether some format with a given property is really going to be written, by name or
  // through --formats. The property is a plain function pointer so that the same captureless
  // lambda can serve FormatOptions in the message.
  const auto writesAny = [&request](bool (*wanted)(const OutputFormat&)) {
    return std::ranges::any_of(OutputFormats(), [&](const OutputFormat* format) {
      return wanted(*format) && request.Writes(*format);
    });
  };
  constexpr auto kScaled = [](const OutputFormat& format) { return format.takesScale; };
  constexpr auto kAssembled = [](const OutputFormat& format) { return format.takesDialect; };
  // Tests that the option was given, not its value: "--scale 1" without a format that scales is
  // refused too, although 1 is the default.
  if (request.scale && !writesAny(kScaled)) {
    return Usage("--scale needs " + FormatOptions(kScaled) +
                 ": it enlarges the picture of that file");
  }
  if (request.asmDialect && !writesAny(kAssembled)) {
    return Usage("--asm-dialect needs " + FormatOptions(kAssembled) +
                 ": it chooses the assembler of that file");
  }
  constexpr auto kGathering = [](const OutputFormat& format) {
    return format.batchFile != nullptr;
  };
  if (request.diskName && !writesAny(kGathering)) {
    return Usage("--disk-name needs " + FormatOptions(kGathering) + ": it names that disk");
  }
  // Both forms count, a fixed pair and auto, and even "0,0" is refused with another fit, because
  // the optional is set whatever it holds.
  if ((request.offset || request.alignOffset) && request.options.fit != FitMode::Original) {
    return Usage(std::string(
        "--offset needs --fit original: the other fits scale the whole picture into the screen"));
  }
  // The first frame is read once to find the offset and the clip again to convert it, which
  // standard input cannot offer. Without a clip to write, auto and "-" may go together.
  if (request.alignOffset && request.WantsClip() &&
      std::ranges::find(request.inputs, "-") != request.inputs.end()) {
    return Usage(
        std::string("--offset auto looks at a clip's first frame before converting the "
                    "clip: the clip cannot come from standard input"));
  }
  for (const OutputFormat* format : OutputFormats()) {
    if (format->upperSetOnly && request.Writes(*format) &&
        request.options.charset != CharacterSet::Upper) {
      return Usage("--" + std::string(format->id) +
                   " needs --charset upper: the file carries no character set, so it is only "
                   "written for screens converted with the upper-case set");
    }
  }
  // Comes last because it changes the request as well as checking it; the tests above still see
  // which options were left unset.
  return CheckModeOptions(request);
}

}  // namespace

// The request is declared before the app, whose options keep references to it, and it is returned
// only when both the parse and the checks succeed. A failure on the way discards it, so
// half-filled values do not get out.
std::variant<CliRequest, CliHelp, CliUsageError> ParseCommandLine(
    const std::vector<std::string>& arguments) {
  CliRequest request;
  CLI::App app(Wrap(kDescription, kHelpWidth) + "\n", "glyphmill-cli");
  app.footer(kFooter);
  app.formatter(std::make_shared<HelpFormatter>());
  // The column width and the label are stored in the formatter, so the custom one must already be
  // installed; setting them earlier would change the one it replaces.
  app.get_formatter()->column_width(kHelpColumn);
  app.get_formatter()->label("OPTIONS", "options");
  // CLI11 copies these defaults into an option when it is added, so this must stand before the
  // options below. A repeated option then takes its last value instead of being an error.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_version_flag("--version", std::string("glyphmill-cli ") + GLYPHMILL_VERSION,
                       "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.add_option("INPUT", request.inputs, "pictures, folders, - for standard input")->type_name("");
  for (ValueOption& option : ValueOptions()) {
    const std::string& names = option.names;
    // Takes the long name for messages: "-j,--jobs" has its comma at 2 and gives "--jobs", while a
    // name without a comma is used whole.
    const std::string name =
        names.substr(names.find(',') == std::string::npos ? 0 : names.find(',') + 1);
    app.add_option_function<std::string>(
           option.names,
           [&request, name, parse = std::move(option.parse)](const std::string& value) {
             // The parsers report through a Result, but CLI11 expects an exception from a
             // callback. Translating it here lets a bad value arrive at the same catch as CLI11's
             // own errors, with the option's name in front.
             if (const Result<void> parsed = parse(value, request); !parsed) {
               throw CLI::ValidationError(name, parsed.Failure().Text());
             }
           },
           Wrap(option.help, kHelpWidth - kHelpColumn))
        ->type_name(option.value)
        ->group(option.group);
  }
  const auto help = [](const char* text) { return Wrap(text, kHelpWidth - kHelpColumn); };
  app.add_flag("--refine", request.options.refine,
               help("best, structure: choose each cell again with its neighbours in view, so that "
                    "strokes join across the cells and colours look as the eye mixes them "
                    "(slower: about half a second a screen)"))
      ->group("Conversion");
  // A callback is used because the flag switches something off, whereas binding the field directly
  // would set it to true.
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
  app.add_flag("-q,--quiet", request.quiet, "no progress line, no figures of a clip")
      ->group("Report");
  app.add_flag("--json", request.json,
               help("write a JSON report to standard output: for each picture its status, the "
                    "reason when it failed, the background, the colour counts, the files "
                    "written and the time taken"))
      ->group("Report");

  // This overload of parse takes its words from the back of the vector, so they must be handed
  // over in reverse; in natural order the last word would be read first.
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
  // Runs only after a complete parse, since the order in which the option callbacks ran must not
  // affect rules that involve several options.
  if (const Result<void> checked = CheckRequest(request); !checked) {
    return CliUsageError{checked.Failure().Text()};
  }
  return request;
}

}  // namespace glyphmill
