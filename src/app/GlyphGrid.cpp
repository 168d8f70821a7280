/*
 * Shows a glyph mask as a painted grid with a cursor and lets keys and mouse edit it. Both kinds
 * of input go through MoveTo and Toggle, which repaint only the cells they touch; a new mask or
 * character set repaints the whole widget. SetGlyphs passes its mask through WithSpace and Toggle
 * refuses the space, which keeps that glyph on. Changed reports edits of the mask, not moves of
 * the cursor.
 */
#include "app/GlyphGrid.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace glyphmill {
namespace {

constexpr int kColumns = 16;
constexpr int kZoom = 3;              // a glyph pixel on the screen
constexpr int kCell = 8 * kZoom + 4;  // a glyph and its margin
// A cell is 8 * 3 + 4 = 28 pixels, so the side is 16 * 28 + 1 = 449; the extra pixel closes the
// last grid line.
constexpr int kSide = kColumns * kCell + 1;

}  // namespace

GlyphGrid::GlyphGrid(const CharacterRom& rom, QWidget* parent) : QWidget(parent), rom_(rom) {
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kSide, kSide);
  setAccessibleName("Glyphs");
  setAccessibleDescription("Arrow keys move, Space turns a glyph on or off");
}

QSize GlyphGrid::sizeHint() const {
  return {kSide, kSide};
}

void GlyphGrid::SetCharacterSet(CharacterSet set) {
  set_ = set;
  update();
}

void GlyphGrid::SetGlyphs(const GlyphMask& glyphs) {
  glyphs_ = WithSpace(glyphs);
  update();
  emit Changed();
}

QRect GlyphGrid::CellRect(int code) const {
  // One pixel larger than the step, so neighbours share a grid line. Code 33 is column 1, row 2: a
  // 29-pixel square at (28, 56).
  return {code % kColumns * kCell, code / kColumns * kCell, kCell + 1, kCell + 1};
}

void GlyphGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Charset& charset = rom_.Glyphs(set_);
  const QColor onInk(0x20, 0x20, 0x60), onPaper(Qt::white);
  const QColor offInk(0xA8, 0xA8, 0xA8), offPaper(0xD8, 0xD8, 0xD8);
  painter.fillRect(rect(), QColor(0x90, 0x90, 0x90));
  for (int code = 0; code < 256; ++code) {
    const bool on = glyphs_.test(static_cast<std::size_t>(code));
    // The inset leaves the grey background visible as the grid lines.
    const QRect cell = CellRect(code).adjusted(1, 1, -1, -1);
    painter.fillRect(cell, on ? onPaper : offPaper);
    const CellBitmap& rows = charset.Glyph(code);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The highest bit is the leftmost pixel: a row of 0x80 paints only x = 0.
        if ((rows[static_cast<std::size_t>(y)] >> (7 - x)) & 1) {
          painter.fillRect(cell.x() + 1 + x * kZoom, cell.y() + 1 + y * kZoom, kZoom, kZoom,
                           on ? onInk : offInk);
        }
      }
    }
  }
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(CellRect(current_).adjusted(1, 1, -1, -1));
  }
}

void GlyphGrid::Toggle(int code) {
  if (code == kSpaceCode) {
    return;  // every cell needs one glyph it can always take
  }
  glyphs_.flip(static_cast<std::size_t>(code));
  update(CellRect(code));
  emit Changed();
}

void GlyphGrid::MoveTo(int code) {
  // Taken before the cursor moves, because the old cell must be repainted too or it would keep its
  // frame.
  const QRect before = CellRect(current_);
  current_ = std::clamp(code, 0, 255);
  update(before);
  update(CellRect(current_));
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void GlyphGrid::keyPressEvent(QKeyEvent* event) {
  // The arrows stop at the edges and do not wrap: Right on code 15 stays there and does not go on
  // to 16.
  const int column = current_ % kColumns;
  switch (event->key()) {
    case Qt::Key_Left:
      MoveTo(column > 0 ? current_ - 1 : current_);
      break;
    case Qt::Key_Right:
      MoveTo(column < kColumns - 1 ? current_ + 1 : current_);
      break;
    case Qt::Key_Up:
      MoveTo(current_ >= kColumns ? current_ - kColumns : current_);
      break;
    case Qt::Key_Down:
      MoveTo(current_ < 256 - kColumns ? current_ + kColumns : current_);
      break;
    case Qt::Key_Home:
      MoveTo(current_ - column);
      break;
    case Qt::Key_End:
      MoveTo(current_ - column + kColumns - 1);
      break;
    case Qt::Key_Space:
      Toggle(current_);
      break;
    default:
      // The base class leaves the key unaccepted, so Enter and Escape still reach the dialog
      // around the grid.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void GlyphGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The closing grid line belongs to no cell: x = 448 gives column 16, which is turned away below.
  const int column = at.x() / kCell, row = at.y() / kCell;
  if (event->button() != Qt::LeftButton || column < 0 || column >= kColumns || row < 0 ||
      row >= kColumns) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  MoveTo(row * kColumns + column);
  Toggle(current_);
}

void GlyphGrid::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // The cursor frame is drawn only while the grid has the focus, so its cell is repainted when the
  // focus comes or goes.
  update(CellRect(current_));
}

void GlyphGrid::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update(CellRect(current_));
}

}  // namespace glyphmill
