/*
 * Moves a number through a range with two auto-repeating arrows and shows it in a text field
 * handed in by the caller. An arrow calls Step, which goes through SetPosition to clamp, store and
 * display the value, and then announces a real change. Positions set from code are not announced.
 * The field's text is not read back here, so a dialog that accepts typed numbers must pass them to
 * SetPosition, or the next step starts from the old value.
 */
#include "app/UpDown.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace glyphmill {

UpDown::UpDown(Qt::Orientation orientation, QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), buddy_(buddy) {
  const bool horizontal = orientation == Qt::Horizontal;
  // The casts give both branches the common base type that the conditional needs.
  auto* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                            : static_cast<QBoxLayout*>(new QVBoxLayout(this));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  decrease_ = new QToolButton(this);
  increase_ = new QToolButton(this);
  decrease_->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
  increase_->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
  decrease_->setAccessibleName(horizontal ? "Left" : "Down");
  increase_->setAccessibleName(horizontal ? "Right" : "Up");
  decrease_->setAutoRepeat(true);
  increase_->setAutoRepeat(true);
  for (QToolButton* button : {decrease_, increase_}) {
    // Clicking an arrow leaves the keyboard focus where it was, for example in the text field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  if (horizontal) {
    layout->addWidget(decrease_);
    layout->addWidget(increase_);
  } else {
    layout->addWidget(increase_);
    layout->addWidget(decrease_);
  }
  connect(increase_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(decrease_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDown::SetRange(int first, int second) {
  // The bounds may come in either order: 255 and 0 give a range of 0 to 255. The position is then
  // set again, which rewrites the field even if the number stays the same.
  low_ = std::min(first, second);
  high_ = std::max(first, second);
  SetPosition(position_);
}

void UpDown::SetPosition(int value) {
  position_ = std::clamp(value, low_, high_);
  buddy_->setText(QString::number(position_));
}

void UpDown::Step(int delta) {
  const int before = position_;
  SetPosition(position_ + delta);  // no wrap at the ends
  // At a high bound of 100, a step up is clamped back to 100 and no signal is sent, however long
  // the button is held.
  if (position_ != before) {
    emit Clicked();
  }
}

}  // namespace glyphmill
