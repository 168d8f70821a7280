#pragma once
// What "Save as..." offers for the converted screen: every choice of every
// format in the registry, in their order, as the file dialog's filters; the
// one written is chosen by the name's extension where it names a choice,
// otherwise by the filter the user picked.

#include <QString>
#include <QStringList>
#include <vector>

#include "formats/OutputFormat.h"

namespace glyphmill {

struct SaveAsEntry {
  const OutputFormat* format;
  const SaveChoice* choice;
  QString description;
  QStringList suffixes;  // the first is added to a name typed without one
};

// What the screen can be saved as: formats of the upper set only are
// offered when Export is (`upperSetFiles`: the screen was converted with the
// upper set), and the lines that write a whole clip when the picture is one.
std::vector<SaveAsEntry> SaveAsEntries(bool upperSetFiles, bool clip = false);

// The hint of the "Save as..." button: the kinds of file it offers, from
// the registry ("Save output picture as a runnable PRG, D64 disk, ...").
QString SaveAsHint();

// "description (*.a *.b)|*.a;*.b|..." for the file dialog.
QString SaveAsFilter(const std::vector<SaveAsEntry>& entries);

// The entry for a chosen name: the selected filter when the extension is
// one of its own, else the first entry that claims the extension (one that
// writes the whole clip, as the selected one does, before others), else the
// selected filter.
const SaveAsEntry& EntryForName(const QString& path, const std::vector<SaveAsEntry>& entries,
                                int selectedFilter);

// The settings the entry's choice gives, over those of the window.
SaveSettings SettingsOf(const SaveAsEntry& entry, SaveSettings settings);

}  // namespace glyphmill
