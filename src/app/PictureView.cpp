#include "app/PictureView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace glyphmill {

QImage ToQImage(const Picture& picture) {
  const auto pixels = picture.Pixels();
  // Pixel form 0x00RRGGBB is QImage's RGB32 with the top byte ignored.
  return QImage(reinterpret_cast<const uchar*>(pixels.data()), kScreenWidth, kScreenHeight,
                kScreenWidth * 4, QImage::Format_RGB32)
      .copy();
}

PictureView::PictureView(QWidget* parent) : QFrame(parent), image_(ToQImage(picture_)) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setFixedSize(kScreenWidth + 2, kScreenHeight + 2);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void PictureView::SetPicture(const Picture& picture) {
  picture_ = picture;
  image_ = ToQImage(picture_);
  update();
}

void PictureView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), image_);
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) {
  if (autoPopup_ && menu_ != nullptr) {
    menu_->exec(event->globalPos());
  }
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) {
    const QPoint at = event->position().toPoint() - contentsRect().topLeft();
    onMouseMove(event, at.x(), at.y());
  }
  QFrame::mouseMoveEvent(event);
}

}  // namespace glyphmill
