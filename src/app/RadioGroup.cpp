/*
 * Stacks radio buttons with their list positions as group ids, so the checked id is the item
 * index.
 */
#include "app/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace glyphmill {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int top, int pitch,
                       QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  for (int i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(items[i], this);
    item->setObjectName(QStringLiteral("Item%1").arg(i));
    item->move(8, top + i * pitch);
    group_->addButton(item, i);
    items_.push_back(item);
  }
  // Changing the choice toggles one button off and another on; the test runs onClick once, also
  // after SetItemIndex.
  connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked && onClick) {
      onClick();
    }
  });
}

int RadioGroup::ItemIndex() const {
  return group_->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
  // -1, which ItemIndex gives while nothing is checked, leaves the choice unchanged.
  if (index >= 0 && index < Count()) {
    items_[static_cast<std::size_t>(index)]->setChecked(true);
  }
}

}  // namespace glyphmill
