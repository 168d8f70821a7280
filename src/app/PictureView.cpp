#include "app/PictureView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace glyphmill {

QImage ToQImage(const Picture& picture) {
  // QImage's RGB32 is 0xffRRGGBB: the top byte must say "opaque", or a
  // painter drawing it onto a surface with alpha (a grab, a pasted picture
  // in another program) takes every pixel for transparent.
  QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  const auto pixels = picture.Pixels();
  for (int y = 0; y < kScreenHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kScreenWidth; ++x) {
      line[x] = 0xFF000000u | pixels[static_cast<std::size_t>(y * kScreenWidth + x)].value;
    }
  }
  return image;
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
  shown_ = QImage();
  update();
}

void PictureView::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 1, 8);
  setFixedSize(kScreenWidth * zoom_ + 2, kScreenHeight * zoom_ + 2);
  shown_ = QImage();
  update();
}

void PictureView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // Enlarged to the screen's own pixels by repeating each pixel, so nothing
  // is blurred by the painter's scaling on a high-density screen.
  const qreal ratio = devicePixelRatioF();
  const QSize device(qRound(kScreenWidth * zoom_ * ratio), qRound(kScreenHeight * zoom_ * ratio));
  if (shown_.size() != device) {
    shown_ = image_.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  shown_.setDevicePixelRatio(ratio);
  QPainter painter(this);
  painter.drawImage(contentsRect().topLeft(), shown_);
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) {
  if (autoPopup_ && menu_ != nullptr) {
    menu_->exec(event->globalPos());
  }
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  if (onMouseMove) {
    const QPoint at = (event->position().toPoint() - contentsRect().topLeft()) / zoom_;
    onMouseMove(event, at.x(), at.y());
  }
  QFrame::mouseMoveEvent(event);
}

}  // namespace glyphmill
