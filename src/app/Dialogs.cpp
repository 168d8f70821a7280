/*
 * Runs the file dialogs and message boxes modally and turns their outcome into plain values.
 * Opening and saving take the same path: a dialog on the stack is configured from the setup,
 * pointed at its starting folder and executed. On acceptance the folder is remembered, then the
 * path and the filter's position are returned. A cancelled dialog leaves the remembered folder as
 * it was.
 */
#include "app/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include "app/Settings.h"

namespace glyphmill {

QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  // Parts are taken in pairs, and a last one without a partner is dropped: "BMP|*.bmp|All" gives
  // one filter.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // Removes the bracketed patterns from the description, because they are added again below. The
    // match runs from the first bracket to the last, so "Text (old) (*.txt)" becomes "Text".
    description.remove(QRegularExpression(R"(\s*\(.*\)\s*$)"));
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == "*.*") {
        pattern = "*";  // every file, also those without a dot
      }
    }
    filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
  }
  return filters;
}

namespace {

void Configure(QFileDialog& dialog, const FileDialogSetup& setup) {
  dialog.setWindowTitle(setup.title);
  const QStringList filters = NameFilters(setup.filter);
  dialog.setNameFilters(filters);
  // Position 0 needs no call, since the dialog shows its first filter anyway; a position outside
  // the list is ignored.
  if (setup.selectedFilter > 0 && setup.selectedFilter < filters.size()) {
    dialog.selectNameFilter(filters[setup.selectedFilter]);
  }
  dialog.setDefaultSuffix(setup.defaultSuffix);
  // The suffixes are looked up by filter position, so a list of another length is left unused and
  // the single default suffix holds for every filter.
  if (setup.filterSuffixes.size() == filters.size()) {
    // A name typed without an extension gets the one of the filter shown.
    const auto follow = [&dialog, filters, suffixes = setup.filterSuffixes](const QString& filter) {
      const qsizetype index = filters.indexOf(filter);
      if (index >= 0) {
        dialog.setDefaultSuffix(suffixes[index]);
      }
    };
    // The signal reports only later changes, so the suffix for the filter shown first is set by
    // hand.
    follow(dialog.selectedNameFilter());
    // The connection outlives this function, which is why `follow` keeps copies of both lists. It
    // holds the dialog by reference, and the connection ends with the dialog.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
  }
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setSizeGripEnabled(true);
}

int ChosenFilter(const QFileDialog& dialog) {
  // A filter that is not found gives -1, which is reported as position 0.
  return std::max(static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())), 0);
}

}  // namespace

void QtDialogService::StartIn(QFileDialog& dialog, const FileDialogSetup& setup) const {
  if (settings_ == nullptr || setup.folderKey.isEmpty()) {
    return;
  }
  // With no folder of its own (first use, after a reset, or the folder has
  // gone) the dialog starts where the program was started, as it did on its
  // first use: Qt's own memory of the last folder visited by any program
  // would otherwise survive a reset.
  const QString folder = settings_->Folder(setup.folderKey);
  dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder
                                                                     : QDir::currentPath());
}

void QtDialogService::Remember(const FileDialogSetup& setup, const QString& chosen) const {
  if (settings_ != nullptr && !setup.folderKey.isEmpty()) {
    // Stores the folder that holds the file: "/pics/a.png" is remembered as "/pics".
    settings_->SetFolder(setup.folderKey, QFileInfo(chosen).absolutePath());
  }
}

std::optional<ChosenFile> QtDialogService::OpenFile(QWidget* parent, const FileDialogSetup& setup) {
  QFileDialog dialog(parent);
  Configure(dialog, setup);
  StartIn(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  Remember(setup, dialog.selectedFiles().constFirst());
  return ChosenFile{dialog.selectedFiles().constFirst(), ChosenFilter(dialog)};
}

std::optional<ChosenFile> QtDialogService::SaveFile(QWidget* parent, const FileDialogSetup& setup) {
  QFileDialog dialog(parent);
  Configure(dialog, setup);
  StartIn(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  Remember(setup, dialog.selectedFiles().constFirst());
  return ChosenFile{dialog.selectedFiles().constFirst(), ChosenFilter(dialog)};
}

void QtDialogService::ShowError(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box.exec();
}

void QtDialogService::ShowWarning(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtDialogService::Ask(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  // Closing the box without an answer counts as No.
  return box.exec() == QMessageBox::Yes;
}

}  // namespace glyphmill
