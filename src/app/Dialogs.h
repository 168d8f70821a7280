#pragma once
// The file dialogs and message boxes of the program, reached through one small
// interface so that tests can answer them without a person.

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

class QFileDialog;
class QWidget;

namespace glyphmill {

// One of the program's messages (conversion/Messages.h) as a box shows it.
inline QString Text(std::string_view message) {
  return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
}

// A filter as the program writes it: "description|pattern;pattern|...".
struct FileDialogSetup {
  QString title;
  QString filter;
  QString defaultSuffix;  // added to a name typed without one
  // When given, one suffix per filter: the default follows the filter chosen.
  QStringList filterSuffixes = {};
  int selectedFilter = 0;  // the filter shown first
  // The name under which the dialog's last folder is remembered; empty: none.
  QString folderKey = {};
};

struct ChosenFile {
  QString path;
  int filterIndex = 0;  // position of the chosen filter, from 0
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // An existing file, or nullopt when the user cancels.
  virtual std::optional<ChosenFile> OpenFile(QWidget* parent, const FileDialogSetup& setup) = 0;
  // A file name to write (the user confirmed replacing an existing file), or nullopt.
  virtual std::optional<ChosenFile> SaveFile(QWidget* parent, const FileDialogSetup& setup) = 0;
  // A modal message box with an error icon and an OK button.
  virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
  // The same with a warning icon, for something the program will not do.
  virtual void ShowWarning(QWidget* parent, const QString& title, const QString& text) = 0;
  // A question with Yes and No (the default); true for Yes.
  virtual bool Ask(QWidget* parent, const QString& title, const QString& text) = 0;
};

class Settings;

// The real dialogs: QFileDialog and QMessageBox. With settings, each file
// dialog opens in the folder it was last left in.
class QtDialogService : public DialogService {
 public:
  explicit QtDialogService(Settings* settings = nullptr) : settings_(settings) {}
  std::optional<ChosenFile> OpenFile(QWidget* parent, const FileDialogSetup& setup) override;
  std::optional<ChosenFile> SaveFile(QWidget* parent, const FileDialogSetup& setup) override;
  void ShowError(QWidget* parent, const QString& title, const QString& text) override;
  void ShowWarning(QWidget* parent, const QString& title, const QString& text) override;
  bool Ask(QWidget* parent, const QString& title, const QString& text) override;

 private:
  void StartIn(QFileDialog& dialog, const FileDialogSetup& setup) const;
  void Remember(const FileDialogSetup& setup, const QString& chosen) const;

  Settings* settings_;
};

// "BMP (*.bmp)|*.bmp|All files|*.*" as QFileDialog's name filters:
// "BMP (*.bmp)", "All files (*)".
QStringList NameFilters(const QString& filter);

}  // namespace glyphmill
