#pragma once
// The palette dialog: the 16 colours of the dialog palette as decimal red,
// green and blue in a grid, the three presets, and palette files. Typed and
// loaded values wait in the grid until Ok takes them into the dialog palette.

#include <QDialog>
#include <optional>

#include "engine/Colour.h"

class QKeyEvent;
class QTableWidget;

namespace glyphmill {

class DialogService;
class WorkPool;
class Worker;

// An optional sign and decimal digits, within 32 bits; nullopt otherwise.
std::optional<int> CellInteger(const QString& text);

class PaletteDialog : public QDialog {
  Q_OBJECT

 public:
  PaletteDialog(DialogService& dialogs, WorkPool& work, QWidget* parent = nullptr);

  // What the dialog edits: Ok takes the grid into it; the presets stay as
  // built.
  const Palette& DialogPalette() const { return dialogPalette_; }
  void SetDialogPalette(const Palette& palette) { dialogPalette_ = palette; }

  void LoadPresets();
  void ShowCurrentPalette();
  void FillGrid();
  // Validates the in-place editor's text after every change of it.
  void CellEdited(int column, int row, const QString& value);
  void Accept();        // Ok
  void UseVice();       // VICE
  void UseCcs();        // CCS
  void UsePepto();      // PEPTO
  void UseColodore();   // Colodore
  void LoadFromFile();  // Load
  void LoadPaletteFrom(const QString& path);
  void SaveToFile();  // Save
  // A palette file being read or written (off the GUI thread); Ok, Load and
  // Save wait for it.
  bool Busy() const;

  QTableWidget* Grid() const { return grid_; }

  // True while the validation's message box is up.
  bool ShowingInputError() const { return showingInputError_; }
  // Moves the focus from the grid to the next (or previous) control.
  void LeaveGrid(bool forward);
  // The grid has the focus: its current value cell's editor takes it.
  void FocusCurrentCell();
  // Tab moves forward, Shift+Tab (Backtab) backward, with or without Ctrl.
  static bool TabForward(const QKeyEvent& key);

 protected:
  void showEvent(QShowEvent* event) override;
  // Neither Ok nor Cancel answers Enter or Escape; only the buttons and the
  // close box end the dialog.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A palette file dropped on the dialog is loaded as Load would.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildGrid();
  void BuildButtons();
  void ApplyPreset(const Palette& preset);
  QString CellText(int column, int row) const;
  void SetCellText(int column, int row, const QString& text);
  // The grid's 48 numbers as a palette, each masked to 8 bits; the first cell
  // that is no integer when one is not.
  std::optional<Palette> GridPalette(int* badColumn = nullptr, int* badRow = nullptr) const;

  void ShowBusy(bool busy);

  DialogService& dialogs_;
  Palette dialogPalette_{};
  Worker* files_;
  Palette vicePreset_{};
  Palette ccsPreset_{};
  Palette peptoPreset_{};
  Palette colodorePreset_{};
  QTableWidget* grid_;
  bool showingInputError_ = false;
};

}  // namespace glyphmill
