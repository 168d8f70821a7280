/*
 * Keeps the window's choices, palette, position and dialog folders under grouped QSettings keys
 * and reads them back. Numbers, the glyph list and the palette are checked on reading, and one
 * that fails gives a default or no value instead of an error. Getters and setters share their key
 * names and number codes, so a change on one side needs the same change on the other.
 */
#include "app/Settings.h"

#include <QStringList>
#include <algorithm>

#include "app/WindowState.h"

namespace glyphmill {
namespace {

// A missing key gives an invalid variant, whose toInt fails just as it does for text that is no
// number. Both bounds are allowed, and a number outside them is replaced, not clamped: with 1 to 3
// and a fallback of 1, 3 stays 3 but 4 becomes 1.
int InRange(const QVariant& value, int low, int high, int fallback) {
  bool ok = false;
  const int number = value.toInt(&ok);
  return ok && number >= low && number <= high ? number : fallback;
}

}  // namespace

Settings::Settings() : settings_("Glyphmill", "Glyphmill") {}

// The file keeps the numbers it has always kept: the position of each
// choice in its group (Dithering 0 "Stev. Arce", 1 "None"; Brightness 0
// "Reduced", 1 "Normal"; charset 0 upper, 1 lower; metric 0 Oklab, 1 RGB, 2
// Perceptual, 3 Structure).
WindowChoices Settings::Choices() const {
  // Most fallbacks come from this default-constructed object and follow the struct when it
  // changes. Those of dithering, brightness, charset and an absent glyph list are written out
  // below and must be changed by hand.
  const WindowChoices defaults;
  WindowChoices choices;
  choices.dithering = InRange(settings_.value("options/dithering"), 0, 1, 1) == 0
                          ? Dithering::StevensonArce
                          : Dithering::None;
  choices.brightness = InRange(settings_.value("options/brightness"), 0, 1, 1) == 0
                           ? Brightness::Reduced
                           : Brightness::Normal;
  choices.charset = InRange(settings_.value("options/charset"), 0, 1, 0) == 0 ? CharacterSet::Upper
                                                                              : CharacterSet::Lower;
  choices.bestMatch = settings_.value("options/bestMatch", defaults.bestMatch).toBool();
  // The check also keeps the index inside the four entries of kMetricChoices, so the bound of 3
  // has to grow with that list. With nothing saved, the default Structure gives position 3.
  choices.metric = kMetricChoices[static_cast<std::size_t>(
      InRange(settings_.value("options/metric"), 0, 3, MetricPosition(defaults.metric)))];
  choices.floydSteinberg =
      settings_.value("options/floydSteinberg", defaults.floydSteinberg).toBool();
  choices.refine = settings_.value("options/refine", defaults.refine).toBool();
  // The glyphs as a list of screen codes; a list spoilt by hand allows all.
  const Result<GlyphMask> glyphs =
      ParseCodeList(settings_.value("options/glyphs", "0-255").toString().toStdString());
  choices.glyphs = glyphs ? *glyphs : defaults.glyphs;
  choices.keepAspect = settings_.value("load/keepAspect", defaults.keepAspect).toBool();
  choices.smoothScaling = settings_.value("load/smoothScaling", defaults.smoothScaling).toBool();
  choices.zoom = InRange(settings_.value("view/zoom"), 1, 3, defaults.zoom);
  choices.live = settings_.value("view/live", defaults.live).toBool();
  return choices;
}

void Settings::SetChoices(const WindowChoices& choices) {
  settings_.setValue("options/dithering", choices.dithering == Dithering::StevensonArce ? 0 : 1);
  settings_.setValue("options/brightness", choices.brightness == Brightness::Reduced ? 0 : 1);
  settings_.setValue("options/charset", choices.charset == CharacterSet::Upper ? 0 : 1);
  settings_.setValue("options/bestMatch", choices.bestMatch);
  // A metric absent from kMetricChoices would be written as 4, which Choices refuses and replaces
  // with the default.
  settings_.setValue("options/metric", MetricPosition(choices.metric));
  settings_.setValue("options/floydSteinberg", choices.floydSteinberg);
  settings_.setValue("options/refine", choices.refine);
  settings_.setValue("options/glyphs", QString::fromStdString(CodeListOf(choices.glyphs)));
  settings_.setValue("load/keepAspect", choices.keepAspect);
  settings_.setValue("load/smoothScaling", choices.smoothScaling);
  settings_.setValue("view/zoom", choices.zoom);
  settings_.setValue("view/live", choices.live);
}

// The palette as 16 "#rrggbb" colours, as a person would read them in the file.
std::optional<Palette> Settings::SavedPalette() const {
  const QStringList colours = settings_.value("palette/colours").toStringList();
  // A missing key reads as an empty list and ends here too. The palette is taken whole or not at
  // all, so one bad colour below also discards the rest.
  if (colours.size() != kColourCount) {
    return std::nullopt;
  }
  Palette palette{};
  for (int i = 0; i < kColourCount; ++i) {
    const QString& text = colours[i];
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    // The length check holds the number to six hex digits, so the shift by 16 below leaves at most
    // 255. "#68372b" passes and splits into 104, 55 and 43.
    if (text.size() != 7 || !text.startsWith('#') || !ok) {
      return std::nullopt;
    }
    palette[static_cast<std::size_t>(i)] =
        MakeColor(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
  }
  return palette;
}

void Settings::SetPalette(const Palette& palette) {
  QStringList colours;
  for (const TColor colour : palette) {
    // Each part is padded to two digits, so 5 is written as "05". Without the padding the text
    // could be shorter than seven characters, and SavedPalette would refuse the whole list.
    colours << QStringLiteral("#%1%2%3")
                   .arg(Red(colour), 2, 16, QLatin1Char('0'))
                   .arg(Green(colour), 2, 16, QLatin1Char('0'))
                   .arg(Blue(colour), 2, 16, QLatin1Char('0'));
  }
  settings_.setValue("palette/colours", colours);
}

std::optional<QPoint> Settings::WindowPosition() const {
  const QVariant position = settings_.value("view/position");
  // A missing key gives an invalid variant, which cannot convert, so the caller is told there is
  // no position and is not handed 0,0.
  if (!position.canConvert<QPoint>() || position.isNull()) {
    return std::nullopt;
  }
  return position.toPoint();
}

void Settings::SetWindowPosition(QPoint position) {
  settings_.setValue("view/position", position);
}

QString Settings::Folder(const QString& dialog) const {
  return settings_.value("folders/" + dialog).toString();
}

void Settings::SetFolder(const QString& dialog, const QString& folder) {
  // The dialog's key becomes part of the settings key, so Folder finds the value only under
  // exactly the same text.
  settings_.setValue("folders/" + dialog, folder);
}

void Settings::Reset() {
  // Only the stored values go; a WindowChoices already read keeps its contents until Choices is
  // called again.
  settings_.clear();
}

}  // namespace glyphmill
