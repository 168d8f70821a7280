#include "app/SaveFormats.h"

#include <QFileInfo>

#include "core/AsmSource.h"
#include "core/Bmp.h"
#include "core/PetmateFile.h"
#include "core/RunnablePrg.h"
#include "core/SeqFile.h"
#include "imageio/PngFile.h"

namespace glyphmill {

std::vector<SaveFormatEntry> SaveFormatsFor(bool upperCharset) {
  std::vector<SaveFormatEntry> formats = {
      {SaveFormat::RunnablePrg, "C64 program that shows the screen", {"prg"}},
      {SaveFormat::DataPrg, "C64 screen data at $3C00", {"prg", "bin"}},
      {SaveFormat::Png, "PNG picture", {"png"}},
      {SaveFormat::Png2x, "PNG picture, 2x", {"png"}},
      {SaveFormat::Png4x, "PNG picture, 4x", {"png"}},
      {SaveFormat::Bmp, "BMP picture", {"bmp"}},
      {SaveFormat::Petmate, "Petmate workspace", {"petmate"}},
      {SaveFormat::Seq, "SEQ file to print on a C64", {"seq"}},
      {SaveFormat::AcmeSource, "ACME source", {"a", "asm"}},
      {SaveFormat::Ca65Source, "ca65 source", {"s", "asm"}},
      {SaveFormat::TassSource, "64tass source", {"asm", "s"}},
  };
  if (upperCharset) {
    formats.push_back({SaveFormat::CSource, "C array for a PETSCII editor", {"c"}});
  }
  return formats;
}

QString SaveFormatFilter(const std::vector<SaveFormatEntry>& formats) {
  QStringList parts;
  for (const SaveFormatEntry& entry : formats) {
    QStringList patterns;
    for (const QString& suffix : entry.suffixes) {
      patterns << "*." + suffix;
    }
    parts << entry.description << patterns.join(';');
  }
  return parts.join('|');
}

SaveFormat FormatForName(const QString& path, const std::vector<SaveFormatEntry>& formats,
                         int selectedFilter) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const auto claims = [&suffix](const SaveFormatEntry& entry) {
    return entry.suffixes.contains(suffix);
  };
  const bool inRange = selectedFilter >= 0 && selectedFilter < static_cast<int>(formats.size());
  const SaveFormatEntry& selected = formats[inRange ? static_cast<std::size_t>(selectedFilter) : 0];
  if (claims(selected)) {
    return selected.format;
  }
  for (const SaveFormatEntry& entry : formats) {
    if (claims(entry)) {
      return entry.format;
    }
  }
  return selected.format;
}

bool SaveScreenAs(SaveFormat format, const std::filesystem::path& target, C64PetsciiImage& model,
                  const Picture& output, std::string* reason) {
  // The border of a shown screen is its background, as the classic PRG
  // leaves it to the viewer.
  const int border = model.Background();
  switch (format) {
    case SaveFormat::RunnablePrg:
      return SaveRunnablePrg(target, model, border, reason);
    case SaveFormat::DataPrg:
      return model.SavePrg(target, reason);
    case SaveFormat::Bmp:
      return SaveBmp(target, output, reason);
    case SaveFormat::Png:
      return SavePng(target, output, 1, reason);
    case SaveFormat::Png2x:
      return SavePng(target, output, 2, reason);
    case SaveFormat::Png4x:
      return SavePng(target, output, 4, reason);
    case SaveFormat::Petmate:
      return SavePetmate(target, model, border, reason);
    case SaveFormat::Seq:
      return SaveSeq(target, model, reason);
    case SaveFormat::AcmeSource:
      return SaveAsmSource(target, model, border, AsmDialect::Acme, reason);
    case SaveFormat::Ca65Source:
      return SaveAsmSource(target, model, border, AsmDialect::Ca65, reason);
    case SaveFormat::TassSource:
      return SaveAsmSource(target, model, border, AsmDialect::Tass64, reason);
    case SaveFormat::CSource:
      return model.ExportPetscii(target, reason);
  }
  return false;
}

bool SavesPicture(SaveFormat format) {
  switch (format) {
    case SaveFormat::RunnablePrg:
    case SaveFormat::DataPrg:
    case SaveFormat::Bmp:
    case SaveFormat::Png:
    case SaveFormat::Png2x:
    case SaveFormat::Png4x:
      return true;
    default:
      return false;
  }
}

}  // namespace glyphmill
