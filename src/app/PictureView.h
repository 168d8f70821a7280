#pragma once
// A picture control: one 320 x 200 picture in a raised frame, each pixel a
// square of zoom x zoom pixels (1:1 by default) drawn without smoothing at
// any device pixel ratio, with an optional popup menu that only opens once
// it has been switched on.

#include <QFrame>
#include <QImage>
#include <functional>

#include "engine/Picture.h"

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

  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }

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
  QImage shown_;  // image_ enlarged for the zoom and the screen, made when first drawn
  int zoom_ = 1;
  QMenu* menu_ = nullptr;
  bool autoPopup_ = false;
};

}  // namespace glyphmill
