#pragma once
// A picture control: one 320 x 200 picture shown at 1:1 in a raised frame,
// with an optional popup menu that only opens once it has been switched on.

#include <QFrame>
#include <QImage>
#include <functional>

#include "core/Picture.h"

class QMenu;

namespace glyphmill {

// The picture as a QImage that owns its own copy of the pixels.
QImage ToQImage(const Picture& picture);

class PictureView : public QFrame {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  void SetPicture(const Picture& picture);
  const Picture& GetPicture() const { return picture_; }

  void SetPopupMenu(QMenu* menu) { menu_ = menu; }
  // Off at start: a right click opens nothing until the menu is switched on.
  void SetAutoPopup(bool on) { autoPopup_ = on; }
  bool AutoPopup() const { return autoPopup_; }

  // Called for every pointer move over the picture, in picture pixels.
  std::function<void(QMouseEvent*, int x, int y)> onMouseMove;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  Picture picture_;
  QImage image_;
  QMenu* menu_ = nullptr;
  bool autoPopup_ = false;
};

}  // namespace glyphmill
