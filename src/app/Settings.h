#pragma once
// What the window remembers between runs, in the user's settings file
// (QSettings; on Linux ~/.config/Glyphmill/Glyphmill.conf): the folder each
// file dialog was last in, the option groups, the palette, the zoom and the
// window's position. Each value is read with the default it has on a first
// start, and Reset brings every one of them back to it.

#include <QPoint>
#include <QSettings>
#include <QString>
#include <optional>

#include "engine/Charset.h"
#include "engine/Colour.h"
#include "engine/ColourReduction.h"
#include "engine/GlyphChoice.h"
#include "engine/PixelError.h"

namespace glyphmill {

struct WindowChoices {
  Dithering dithering = Dithering::None;
  Brightness brightness = Brightness::Normal;  // the user's own choice
  CharacterSet charset = CharacterSet::Upper;
  bool bestMatch = false;
  Metric metric = Metric::Structure;
  bool floydSteinberg = false;
  bool refine = false;
  GlyphMask glyphs = AllGlyphs();
  bool keepAspect = false;  // the load dialog
  bool smoothScaling = false;
  int zoom = 1;
  bool live = false;
};

class Settings {
 public:
  Settings();

  WindowChoices Choices() const;
  void SetChoices(const WindowChoices& choices);

  std::optional<Palette> SavedPalette() const;
  void SetPalette(const Palette& palette);

  std::optional<QPoint> WindowPosition() const;
  void SetWindowPosition(QPoint position);

  // The folder a file dialog (by its key) was last in; empty at first.
  QString Folder(const QString& dialog) const;
  void SetFolder(const QString& dialog, const QString& folder);

  // Forgets everything.
  void Reset();

 private:
  QSettings settings_;
};

}  // namespace glyphmill
