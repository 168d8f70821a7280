#include "app/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace glyphmill {

QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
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
  dialog.setNameFilters(NameFilters(setup.filter));
  dialog.setDefaultSuffix(setup.defaultSuffix);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setSizeGripEnabled(true);
}

}  // namespace

std::optional<OpenedFile> QtDialogService::OpenFile(QWidget* parent, const FileDialogSetup& setup) {
  QFileDialog dialog(parent);
  Configure(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  const int index =
      static_cast<int>(NameFilters(setup.filter).indexOf(dialog.selectedNameFilter()));
  return OpenedFile{dialog.selectedFiles().constFirst(), std::max(index, 0)};
}

std::optional<QString> QtDialogService::SaveFile(QWidget* parent, const FileDialogSetup& setup) {
  QFileDialog dialog(parent);
  Configure(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

void QtDialogService::ShowError(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace glyphmill
