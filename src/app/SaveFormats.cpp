/*
 * Turns the format registry into a list of ways to save, and that list into the file dialog's
 * filter text, the button's hint and the entry a chosen file name stands for. The dialog's filter
 * number is used as an index into the list, so SaveAsFilter and EntryForName must be given the
 * same entries in the same order. Entries point at the registry's formats and choices instead of
 * copying them, so those must outlive the list.
 */
#include "app/SaveFormats.h"

#include <QFileInfo>
#include <algorithm>

namespace glyphmill {

std::vector<SaveAsEntry> SaveAsEntries(bool upperSetFiles, bool clip) {
  std::vector<SaveAsEntry> entries;
  for (const OutputFormat* format : OutputFormats()) {
    if (format->upperSetOnly && !upperSetFiles) {
      continue;
    }
    for (const SaveChoice& choice : format->choices) {
      if (choice.wholeClip && !clip) {
        continue;
      }
      QStringList suffixes;
      for (const std::string_view extension : choice.extensions) {
        suffixes << QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
      }
      entries.push_back({format, &choice,
                         QString::fromLatin1(choice.description.data(),
                                             static_cast<qsizetype>(choice.description.size())),
                         suffixes});
    }
  }
  // Entries were gathered format by format; sorting by rank lets choices of different formats mix.
  // The sort is not stable, so equal ranks have no fixed order.
  std::ranges::sort(entries, {}, [](const SaveAsEntry& entry) { return entry.choice->rank; });
  return entries;
}

QString SaveAsHint() {
  // In the order the file dialog lists them.
  std::vector<const OutputFormat*> offered;
  for (const OutputFormat* format : OutputFormats()) {
    if (!format->choices.empty()) {
      offered.push_back(format);
    }
  }
  // A format stands where its lowest rank puts it: choices ranked 5 and 2 place it at 2. Taking
  // the minimum needs at least one choice, which the loop above has made sure of.
  std::ranges::sort(offered, {}, [](const OutputFormat* format) {
    return std::ranges::min(format->choices, {}, &SaveChoice::rank).rank;
  });
  QStringList titles;
  for (const OutputFormat* format : offered) {
    titles << QString::fromLatin1(format->title.data(),
                                  static_cast<qsizetype>(format->title.size()));
  }
  const QString last = titles.takeLast();
  return "Save output picture as a " + titles.join(", ") + " or " + last;
}

QString SaveAsFilter(const std::vector<SaveAsEntry>& entries) {
  QStringList parts;
  for (const SaveAsEntry& entry : entries) {
    QStringList patterns;
    for (const QString& suffix : entry.suffixes) {
      patterns << "*." + suffix;
    }
    // Description and patterns go in as two separate parts, so the one join with '|' alternates
    // them as the dialog expects. A '|' inside a description would shift every filter after it.
    parts << entry.description << patterns.join(';');
  }
  return parts.join('|');
}

const SaveAsEntry& EntryForName(const QString& path, const std::vector<SaveAsEntry>& entries,
                                int selectedFilter) {
  // Only the text after the last dot counts, in lower case, so "A.PRG" is looked up as "prg". The
  // comparison is case-sensitive, so the registry's extensions must be lower case to be found.
  const QString suffix = QFileInfo(path).suffix().toLower();
  const auto claims = [&suffix](const SaveAsEntry& entry) {
    return entry.suffixes.contains(suffix);
  };
  const bool inRange = selectedFilter >= 0 && selectedFilter < static_cast<int>(entries.size());
  // A filter number out of range falls back to the first entry, so the list must not be empty. The
  // result refers into `entries`, which the caller has to keep alive.
  const SaveAsEntry& selected = entries[inRange ? static_cast<std::size_t>(selectedFilter) : 0];
  if (claims(selected)) {
    return selected;
  }
  // A name typed under a line of the whole clip keeps to the whole clip.
  const auto alike = std::ranges::find_if(entries, [&](const SaveAsEntry& entry) {
    return claims(entry) && entry.choice->wholeClip == selected.choice->wholeClip;
  });
  if (alike != entries.end()) {
    return *alike;
  }
  const auto claimed = std::ranges::find_if(entries, claims);
  return claimed != entries.end() ? *claimed : selected;
}

SaveSettings SettingsOf(const SaveAsEntry& entry, SaveSettings settings) {
  // A choice that leaves the scale or dialect unset keeps the one passed in.
  settings.scale = entry.choice->scale.value_or(settings.scale);
  settings.dialect = entry.choice->dialect.value_or(settings.dialect);
  return settings;
}

}  // namespace glyphmill
