#pragma once
// A framed group of radio buttons with an item index, like the option groups
// of the main window. Its change handler also runs when the index is set from
// code, so hints and dependent controls always follow the selection.

#include <QGroupBox>
#include <QStringList>
#include <functional>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace glyphmill {

class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  // Items are laid out top to bottom, one every `pitch` pixels from `top`.
  RadioGroup(const QString& caption, const QStringList& items, int top, int pitch,
             QWidget* parent = nullptr);

  // -1 when no item is chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
  int Count() const { return static_cast<int>(items_.size()); }

  std::function<void()> onClick;

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> items_;
};

}  // namespace glyphmill
