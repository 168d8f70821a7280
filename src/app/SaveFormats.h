#pragma once
// The formats that "Save as..." offers for the converted screen: the
// programs, pictures and sources the C64 scene trades. The file dialog lists
// them as filters; the one written is chosen by the name's extension where it
// names a format, otherwise by the filter the user picked.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "core/C64petsciiimage.h"
#include "core/Picture.h"

namespace glyphmill {

enum class SaveFormat {
  RunnablePrg,
  DataPrg,
  Bmp,
  Png,
  Png2x,
  Png4x,
  Petmate,
  Seq,
  AcmeSource,
  Ca65Source,
  TassSource,
  CSource,
};

struct SaveFormatEntry {
  SaveFormat format;
  QString description;
  QStringList suffixes;  // the first is added to a name typed without one
};

// What the screen can be saved as: the C array only holds the upper set.
std::vector<SaveFormatEntry> SaveFormatsFor(bool upperCharset);

// "description (*.a *.b)|*.a;*.b|..." for the file dialog.
QString SaveFormatFilter(const std::vector<SaveFormatEntry>& formats);

// The format for a chosen name: the selected filter when the extension is
// one of its own, else the first format that claims the extension, else the
// selected filter.
SaveFormat FormatForName(const QString& path, const std::vector<SaveFormatEntry>& formats,
                         int selectedFilter);

// Writes the screen (the model and its rendered picture) in `format`;
// the data PRG is built in the model's own buffer.
// false with the reason when the file could not be written.
bool SaveScreenAs(SaveFormat format, const std::filesystem::path& target, C64PetsciiImage& model,
                  const Picture& output, std::string* reason);

// Whether the format is a picture or program ("Can't save picture!") rather
// than a source or document ("Can't export picture!").
bool SavesPicture(SaveFormat format);

}  // namespace glyphmill
