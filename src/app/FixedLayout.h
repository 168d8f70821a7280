#pragma once
// The windows' fixed layout: the platform's default sans face at fixed
// pixel sizes, and widgets placed at fixed positions, so the windows keep
// their layout whatever font the desktop uses.

#include <QFont>
#include <QWidget>

namespace glyphmill {

inline QFont PixelFont(int pixels, bool bold = false, bool underline = false) {
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

// Places a child at a fixed position and size, as the window layouts do.
template <typename W>
W* Place(W* widget, int x, int y, int width, int height) {
  widget->setGeometry(x, y, width, height);
  return widget;
}

}  // namespace glyphmill
