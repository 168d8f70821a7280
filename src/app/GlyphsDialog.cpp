/*
 * Puts a glyph grid into a dialog with three quick choices, a count of the glyphs and OK and
 * Cancel. The mask lives in the grid alone: the buttons replace it there, and the grid's Changed
 * signal refreshes the count. Cancel does not restore the earlier mask, so a caller must look at
 * how the dialog ended before it takes the glyphs.
 */
#include "app/GlyphsDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/GlyphGrid.h"

namespace glyphmill {

GlyphsDialog::GlyphsDialog(const CharacterRom& rom, QWidget* parent)
    : QDialog(parent), grid_(new GlyphGrid(rom, this)) {
  setObjectName("GlyphsDialog");
  setWindowTitle("Glyphs");
  grid_->setObjectName("GlyphGrid");
  grid_->setToolTip("Glyphs best match may use; the space is always one");
  count_ = new QLabel(this);
  count_->setObjectName("GlyphCount");

  const auto button = [this](const char* text, const char* name, const char* tip) {
    auto* made = new QPushButton(text, this);
    made->setObjectName(name);
    made->setToolTip(tip);
    // Keeps Enter for the answer buttons, even while one of these has the focus.
    made->setAutoDefault(false);
    return made;
  };
  QPushButton* all = button("All", "GlyphsAll", "Every glyph of the set");
  QPushButton* graphics =
      button("Graphics only", "GlyphsGraphics", "No letters, digits or punctuation");
  QPushButton* invert = button("Invert", "GlyphsInvert", "Every glyph left out, and none other");
  connect(all, &QPushButton::clicked, this, [this] { grid_->SetGlyphs(AllGlyphs()); });
  // Reads set_ at the moment of the click, so the button follows the set last given to SetChoice.
  connect(graphics, &QPushButton::clicked, this,
          [this] { grid_->SetGlyphs(GraphicsGlyphs(set_)); });
  // The grid puts the space back after inverting: with all 256 glyphs on, Invert leaves one and
  // not none.
  connect(invert, &QPushButton::clicked, this, [this] { grid_->SetGlyphs(~grid_->Glyphs()); });
  connect(grid_, &GlyphGrid::Changed, this, &GlyphsDialog::ShowCount);

  auto* answers = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(answers, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(answers, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* choices = new QHBoxLayout;
  for (QWidget* widget : {static_cast<QWidget*>(all), static_cast<QWidget*>(graphics),
                          static_cast<QWidget*>(invert)}) {
    choices->addWidget(widget);
  }
  choices->addStretch();
  choices->addWidget(count_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(choices);
  layout->addWidget(answers);
  // Ties the dialog to the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void GlyphsDialog::SetChoice(CharacterSet set, const GlyphMask& glyphs) {
  set_ = set;
  grid_->SetCharacterSet(set);
  // Emits Changed even for an unchanged mask, and this is what first fills the count, which the
  // constructor leaves empty.
  grid_->SetGlyphs(glyphs);
}

const GlyphMask& GlyphsDialog::Glyphs() const {
  return grid_->Glyphs();
}

void GlyphsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Gives the grid the focus at each show, so the arrow keys work at once and the cursor is
  // visible.
  grid_->setFocus(Qt::OtherFocusReason);
}

void GlyphsDialog::ShowCount() {
  count_->setText(QStringLiteral("%1 of 256 glyphs").arg(grid_->Glyphs().count()));
}

}  // namespace glyphmill
