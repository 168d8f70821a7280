// The main window's zoom: where each control goes when the three pictures
// grow, how large the window becomes, and which zooms the screen has room for.

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItemModel>
#include <algorithm>

#include "app/MainWindow.h"
#include "app/PictureView.h"

namespace glyphmill {

// Where a kept control lies with the pictures at `zoom`.
QRect MainWindow::PlaceAt(const Kept& kept, int zoom) {
  const int wider = kScreenWidth * (zoom - 1);
  const int taller = kScreenHeight * (zoom - 1);
  const int dx = kept.across == Across::Right1 || kept.across == Across::Left3 ? wider
                 : kept.across == Across::Right3                               ? 2 * wider
                                                                               : 0;
  const int dy = kept.down == Down::Below1 ? taller : kept.down == Down::Below2 ? 2 * taller : 0;
  QRect place = kept.classic.translated(dx, dy);
  if (qobject_cast<PictureView*>(kept.widget) != nullptr) {
    place.setSize(QSize(kScreenWidth * zoom + 2, kScreenHeight * zoom + 2));
  }
  return place;
}

// The window holds every control with the classic margins to the right and
// below.
QSize MainWindow::SizeAt(int zoom) const {
  QRect all;
  QRect classic;
  for (const Kept& kept : kept_) {
    all |= PlaceAt(kept, zoom);
    classic |= kept.classic;
  }
  return QSize(all.right() + classicSize_.width() - classic.right(),
               all.bottom() + classicSize_.height() - classic.bottom());
}

// The largest zoom whose window, with its title bar and frame, fits the
// screen the window is on: a zoom remembered on a large monitor must not
// put the window's controls out of reach on a laptop's screen.
int MainWindow::LargestFittingZoom() const {
  const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (shownOn == nullptr) {
    return 1;
  }
  const QSize room = shownOn->availableGeometry().size() - QSize(16, 48);
  int zoom = 1;
  while (zoom < 3 && SizeAt(zoom + 1).width() <= room.width() &&
         SizeAt(zoom + 1).height() <= room.height()) {
    ++zoom;
  }
  return zoom;
}

void MainWindow::SetZoom(int zoom) {
  const int fitting = LargestFittingZoom();
  zoom = std::clamp(zoom, 1, fitting);
  zoom_ = zoom;
  if (auto* items = qobject_cast<QStandardItemModel*>(zoomBox_->model())) {
    for (int row = 0; row < items->rowCount(); ++row) {
      items->item(row)->setEnabled(row < fitting);
    }
  }
  zoomBox_->setCurrentIndex(zoom - 1);
  const QSize frame = frameGeometry().size() - size();  // title bar and borders
  for (const Kept& kept : kept_) {
    if (auto* view = qobject_cast<PictureView*>(kept.widget)) {
      view->SetZoom(zoom);
    }
    kept.widget->setGeometry(PlaceAt(kept, zoom));
  }
  setFixedSize(SizeAt(zoom));
  KeepOnScreen(frame);
  RememberChoices();
}

// A window grown near the screen's right or bottom edge moves back onto the
// screen as far as it has to, so that no control ends up out of reach.
void MainWindow::KeepOnScreen(QSize frame) {
  if (!isVisible() || screen() == nullptr) {
    return;
  }
  const QRect room = screen()->availableGeometry();
  QRect window(frameGeometry().topLeft(), size() + frame);
  window.moveRight(std::min(window.right(), room.right()));
  window.moveBottom(std::min(window.bottom(), room.bottom()));
  window.moveLeft(std::max(window.left(), room.left()));
  window.moveTop(std::max(window.top(), room.top()));
  if (window.topLeft() != frameGeometry().topLeft()) {
    move(window.topLeft());
  }
}

}  // namespace glyphmill
