#include "app/PaletteDialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <variant>

#include "app/Dialogs.h"
#include "app/DroppedFile.h"
#include "app/FixedLayout.h"
#include "app/Worker.h"
#include "conversion/Messages.h"
#include "engine/Integer.h"
#include "engine/Presets.h"
#include "formats/PaletteFile.h"

namespace glyphmill {

std::optional<int> CellInteger(const QString& text) {
  return ParseInteger(text.toStdString());
}

namespace {

const FileDialogSetup kLoadPalette{.title = "Load palette:",
                                   .filter = "BIN file|*.bin|All files|*.*",
                                   .defaultSuffix = "bin",
                                   .folderKey = "palette"};
const FileDialogSetup kSavePalette{.title = "Save palette:",
                                   .filter = "BIN file|*.bin|All files|*.*",
                                   .defaultSuffix = "bin",
                                   .folderKey = "palette"};

// A grid cell as a screen reader names it: the colour and the channel with
// the number in the cell ("Light blue, green: 136"), the label column as it
// reads.
class SpokenCell : public QTableWidgetItem {
 public:
  SpokenCell(const QTableWidget& grid, int column) : grid_(grid), column_(column) {}
  QVariant data(int role) const override {
    if (role != Qt::AccessibleTextRole || column_ == 0) {
      return QTableWidgetItem::data(role);
    }
    const QTableWidgetItem* label = grid_.item(row(), 0);
    QString colour = label != nullptr ? label->text() : QString();
    colour = colour.mid(colour.indexOf(':') + 1).trimmed();
    static const char* const kSpoken[] = {"", "red", "green", "blue"};
    return QStringLiteral("%1, %2: %3").arg(colour, kSpoken[column_], text());
  }

 private:
  const QTableWidget& grid_;
  int column_;
};
const char* const kChannelNames[] = {"", "R", "G", "B"};

// The grid's measures.
constexpr int kColumnWidth = 60;
// The label column is a little wider than the others, so that "8 : Orange"
// fits in the platform's sans font.
constexpr int kLabelWidth = 76;
constexpr int kRowHeight = 18;
constexpr int kLeft = 8;
constexpr int kGridTop = 24;
constexpr int kGridWidth = kLabelWidth + 3 * kColumnWidth + 2;
constexpr int kGridHeight = 16 * kRowHeight + 2;

// The grid's in-place editor: every change of its text is stored in the cell
// and handed to the dialog's validation, which may put another text back.
class CellEditor : public QStyledItemDelegate {
 public:
  explicit CellEditor(PaletteDialog* form) : QStyledItemDelegate(form), form_(form) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* editor = new QLineEdit(parent);
    editor->setObjectName("InplaceEdit");
    editor->setFrame(false);
    // The editor is part of the grid's one stop, not a stop of its own: the
    // grid passes the focus on to it, and Tab never lands on it.
    editor->setFocusPolicy(Qt::ClickFocus);
    const int column = index.column();
    const int row = index.row();
    // The validation may show a message box, which runs its own event loop:
    // the editor is only looked at again if it is still there afterwards.
    connect(editor, &QLineEdit::textEdited, editor,
            [this, editor = QPointer<QLineEdit>(editor), column, row](const QString& text) {
              form_->Grid()->item(row, column)->setText(text);
              form_->CellEdited(column, row, text);
              const QString stored = form_->Grid()->item(row, column)->text();
              if (editor != nullptr && editor->text() != stored) {
                editor->setText(stored);  // a rejected change shows the value put back at once
              }
            });
    return editor;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor != nullptr && event->type() == QEvent::FocusOut && form_->ShowingInputError()) {
      // The box is about this editor's text; the editor stays open under it
      // and has the focus again when the box closes.
      return false;
    }
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // Tab leaves the grid, as it leaves every other control; it does not
        // move the editor to the next cell.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        form_->LeaveGrid(PaletteDialog::TabForward(*key));
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  PaletteDialog* form_;
};

}  // namespace

PaletteDialog::PaletteDialog(DialogService& dialogs, WorkPool& work, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), files_(new Worker(work, this)) {
  setObjectName("Form3");
  setAcceptDrops(true);
  setWindowTitle("C64 palette");
  setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
  setFont(PixelFont(11));
  BuildGrid();
  BuildButtons();
  LoadPresets();
}

// The R, G and B headings over the grid of 16 rows: a label column, then
// the three components of each colour.
void PaletteDialog::BuildGrid() {
  for (int channel = 1; channel <= 3; ++channel) {
    auto* heading = Place(new QLabel(kChannelNames[channel], this),
                          kLeft + kLabelWidth + (channel - 1) * kColumnWidth, 4, kColumnWidth, 18);
    heading->setObjectName(QStringLiteral("Label%1").arg(channel));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(PixelFont(13, true));
  }

  grid_ = Place(new QTableWidget(16, 4, this), kLeft, kGridTop, kGridWidth, kGridHeight);
  grid_->setObjectName("StringGrid1");
  grid_->setAccessibleName("Palette: red, green and blue of each colour");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  grid_->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
  grid_->setColumnWidth(0, kLabelWidth);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->verticalHeader()->setMinimumSectionSize(kRowHeight);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setShowGrid(true);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid_->setTabKeyNavigation(false);  // the grid is one stop of the dialog's tab order
  grid_->installEventFilter(this);
  grid_->setItemDelegate(new CellEditor(this));
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 4; ++column) {
      auto* item = new SpokenCell(*grid_, column);
      if (column == 0) {
        // The label column is drawn as a heading and never edited.
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
        item->setForeground(palette().buttonText());
      }
      grid_->setItem(row, column, item);
    }
  }
  // The label column is a heading: the cursor never rests on it.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (column == 0) {
      grid_->setCurrentCell(row, 1);
    }
  });
}

// Two framed groups under the grid: Ok and Load above Cancel and Save on
// the left, VICE and PEPTO above CCS and Colodore on the right.
void PaletteDialog::BuildButtons() {
  constexpr int kButtonWidth = 56;
  constexpr int kButtonHeight = 24;
  constexpr int kGroupWidth = (kGridWidth - 2) / 2;
  constexpr int kGroupHeight = 2 * kButtonHeight + 14;
  const auto button = [](const char* name, const char* caption, QWidget* group, int column,
                         int line) {
    auto* b = Place(new QPushButton(caption, group), 8 + column * (kButtonWidth + 4),
                    5 + line * (kButtonHeight + 4), kButtonWidth, kButtonHeight);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFont(PixelFont(13));
    return b;
  };
  constexpr int kGroupsTop = kGridTop + kGridHeight + 6;
  auto* fileGroup = Place(new QGroupBox(this), kLeft, kGroupsTop, kGroupWidth, kGroupHeight);
  auto* presetGroup = Place(new QGroupBox(this), kLeft + kGridWidth - kGroupWidth, kGroupsTop,
                            kGroupWidth, kGroupHeight);
  fileGroup->setAccessibleName("Palette and files");
  presetGroup->setAccessibleName("Presets");
  auto* ok = button("Button1", "Ok", fileGroup, 0, 0);
  auto* load = button("Button6", "Load", fileGroup, 1, 0);
  auto* cancel = button("Button3", "Cancel", fileGroup, 0, 1);
  auto* save = button("Button7", "Save", fileGroup, 1, 1);
  auto* vice = button("Button2", "VICE", presetGroup, 0, 0);
  auto* pepto = button("Button5", "PEPTO", presetGroup, 1, 0);
  auto* ccs = button("Button4", "CCS", presetGroup, 0, 1);
  auto* colodore = button("Button8", "Colodore", presetGroup, 1, 1);
  vice->setToolTip("WinVice 2.3");
  ccs->setToolTip("CCS64 3.8");
  pepto->setToolTip("www.pepto.de/projects/colorvic/");
  colodore->setToolTip("www.colodore.com");
  setFixedSize(kGridWidth + 2 * kLeft, kGroupsTop + kGroupHeight + 8);

  setTabOrder(ok, vice);
  setTabOrder(vice, cancel);
  setTabOrder(cancel, grid_);
  setTabOrder(grid_, ccs);
  setTabOrder(ccs, pepto);
  setTabOrder(pepto, colodore);
  setTabOrder(colodore, load);
  setTabOrder(load, save);

  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(vice, &QPushButton::clicked, this, &PaletteDialog::UseVice);
  connect(ccs, &QPushButton::clicked, this, &PaletteDialog::UseCcs);
  connect(pepto, &QPushButton::clicked, this, &PaletteDialog::UsePepto);
  connect(colodore, &QPushButton::clicked, this, &PaletteDialog::UseColodore);
  connect(load, &QPushButton::clicked, this, &PaletteDialog::LoadFromFile);
  connect(save, &QPushButton::clicked, this, &PaletteDialog::SaveToFile);
}

void PaletteDialog::LoadPresets() {
  vicePreset_ = kVicePreset;
  ccsPreset_ = kCcsPreset;
  peptoPreset_ = kPeptoPreset;
  colodorePreset_ = kColodorePreset;
  dialogPalette_ = vicePreset_;
  FillGrid();
}

void PaletteDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowCurrentPalette();
}

void PaletteDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool PaletteDialog::TabForward(const QKeyEvent& key) {
  return key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier);
}

void PaletteDialog::LeaveGrid(bool forward) {
  grid_->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  focusNextPrevChild(forward);
}

bool PaletteDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::FocusIn) {
    // The in-place editor is always shown on the focused cell and takes the
    // keys, also when the grid is reached with Tab or a click on the cell
    // already current, and when an editor opened before the dialog had the
    // focus is still there.
    QTimer::singleShot(0, grid_, [this] { FocusCurrentCell(); });
  }
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab, Shift+Tab and Ctrl+Tab leave the grid; the grid has no use for them.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      LeaveGrid(TabForward(*key));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void PaletteDialog::FocusCurrentCell() {
  if (!grid_->hasFocus()) {
    return;
  }
  QModelIndex current = grid_->currentIndex();
  if (!current.isValid() || current.column() == 0) {
    grid_->setCurrentCell(std::max(current.row(), 0), 1);
    current = grid_->currentIndex();
  }
  if (QWidget* editor = grid_->indexWidget(current)) {
    editor->setFocus(Qt::OtherFocusReason);
  } else {
    grid_->edit(current);
  }
}

void PaletteDialog::ShowCurrentPalette() {
  FillGrid();
  grid_->setCurrentCell(0, 1);
  grid_->setFocus();
}

QString PaletteDialog::CellText(int column, int row) const {
  return grid_->item(row, column)->text();
}

void PaletteDialog::SetCellText(int column, int row, const QString& text) {
  grid_->item(row, column)->setText(text);
}

void PaletteDialog::FillGrid() {
  for (int row = 0; row < 16; ++row) {
    for (int channel = 1; channel <= 3; ++channel) {
      SetCellText(channel, row, QString::number(Channel(dialogPalette_[row], channel)));
    }
  }
}

void PaletteDialog::CellEdited(int column, int row, const QString& value) {
  if (value.isEmpty()) {
    return;  // an empty cell is accepted while editing
  }
  const auto number = CellInteger(value);
  if (number && *number >= 0 && *number <= 255) {
    return;
  }
  {
    const QScopedValueRollback showing(showingInputError_, true);
    dialogs_.ShowError(this, "Input Error",
                       number ? "Type number in range 0-255!" : "Not Integer value!");
  }
  SetCellText(column, row, QString::number(Channel(dialogPalette_[row], column)));
}

std::optional<Palette> PaletteDialog::GridPalette(int* badColumn, int* badRow) const {
  Palette palette{};
  for (int row = 0; row < 16; ++row) {
    int channels[3] = {};
    for (int channel = 1; channel <= 3; ++channel) {
      const auto number = CellInteger(CellText(channel, row));
      if (!number) {
        if (badColumn != nullptr && badRow != nullptr) {
          *badColumn = channel;
          *badRow = row;
        }
        return std::nullopt;
      }
      channels[channel - 1] = *number;
    }
    palette[row] = MakeColor(channels[0], channels[1], channels[2]);  // low 8 bits of each
  }
  return palette;
}

void PaletteDialog::Accept() {
  if (Busy()) {
    return;  // the file's colours are not in the grid yet
  }
  int column = 0;
  int row = 0;
  const auto palette = GridPalette(&column, &row);
  if (!palette) {
    // Nothing is applied and the dialog stays open on the cell to mend.
    dialogs_.ShowError(this, "Input Error",
                       QStringLiteral("Not Integer value!\n%1 of %2")
                           .arg(kChannelNames[column], CellText(0, row)));
    grid_->setCurrentCell(row, column);
    return;
  }
  dialogPalette_ = *palette;
  accept();
}

void PaletteDialog::ApplyPreset(const Palette& preset) {
  dialogPalette_ = preset;
  FillGrid();
}

void PaletteDialog::UseVice() {
  ApplyPreset(vicePreset_);
}
void PaletteDialog::UseCcs() {
  ApplyPreset(ccsPreset_);
}
void PaletteDialog::UsePepto() {
  ApplyPreset(peptoPreset_);
}
void PaletteDialog::UseColodore() {
  ApplyPreset(colodorePreset_);
}

bool PaletteDialog::Busy() const {
  return files_->Busy();
}

// A palette file may sit on a slow or hung share: the dialog keeps drawing
// and shows that it waits.
void PaletteDialog::ShowBusy(bool busy) {
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void PaletteDialog::LoadFromFile() {
  if (Busy()) {
    return;
  }
  const auto file = dialogs_.OpenFile(this, kLoadPalette);
  if (file) {
    LoadPaletteFrom(file->path);
  }
}

void PaletteDialog::dragEnterEvent(QDragEnterEvent* event) {
  event->acceptProposedAction();  // what is not one palette file is refused when it lands
}

void PaletteDialog::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  const auto dropped = DroppedFile(*event->mimeData(), "palette file");
  QTimer::singleShot(0, this, [this, dropped] {
    if (const auto* refusal = std::get_if<DropRefusal>(&dropped)) {
      dialogs_.ShowWarning(this, "Drop refused:", refusal->text);
    } else {
      LoadPaletteFrom(std::get<QString>(dropped));
    }
  });
}

// The file's colours go into the grid, waiting for Ok as typed ones do.
void PaletteDialog::LoadPaletteFrom(const QString& path) {
  ShowBusy(true);
  const std::filesystem::path source = QFile::encodeName(path).toStdString();
  files_->Run<Result<Palette>>(
      [source] { return LoadPaletteFile(source); },
      [this, path](Result<Palette>& loaded) {
        ShowBusy(false);
        if (!loaded) {
          dialogs_.ShowError(this, "Load error:",
                             Text(kCantLoadPalette) + "\n" + QFileInfo(path).fileName() + ": " +
                                 QString::fromStdString(loaded.Failure().Text()));
          FillGrid();
          return;
        }
        for (int row = 0; row < 16; ++row) {
          for (int channel = 1; channel <= 3; ++channel) {
            SetCellText(channel, row, QString::number(Channel((*loaded)[row], channel)));
          }
        }
      });
}

void PaletteDialog::SaveToFile() {
  if (Busy()) {
    return;
  }
  const auto file = dialogs_.SaveFile(this, kSavePalette);
  if (!file) {
    return;
  }
  int column = 0;
  int row = 0;
  const auto palette = GridPalette(&column, &row);
  if (!palette) {
    dialogs_.ShowError(this, "Save error:",
                       Text(kCantSavePalette) + "\n" +
                           QStringLiteral("not an integer value: %1 of %2")
                               .arg(kChannelNames[column], CellText(0, row)));
    return;
  }
  ShowBusy(true);
  const std::filesystem::path target = QFile::encodeName(file->path).toStdString();
  files_->Run<Result<void>>(
      [target, colours = *palette] { return SavePaletteFile(target, colours); },
      [this](Result<void>& saved) {
        ShowBusy(false);
        if (!saved) {
          dialogs_.ShowError(
              this, "Save error:",
              Text(kCantSavePalette) + "\n" + QString::fromStdString(saved.Failure().Text()));
        }
      });
}

}  // namespace glyphmill
