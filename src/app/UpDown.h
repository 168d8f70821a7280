#pragma once
// A spin control beside a text field: two arrow buttons that move a 16-bit
// position by one within its range and write it into the field. Unlike a spin
// box, the field itself takes any text; the dialog decides what it means.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace glyphmill {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  UpDown(Qt::Orientation orientation, QLineEdit* buddy, QWidget* parent = nullptr);

  // The range runs between the two bounds whichever is larger; the position
  // is kept inside it.
  void SetRange(int first, int second);
  int Low() const { return low_; }
  int High() const { return high_; }
  int Position() const { return position_; }
  // Brings the value into range, stores it and writes it into the field.
  void SetPosition(int value);

 signals:
  // An arrow changed the position by one.
  void Clicked();

 private:
  void Step(int delta);

  QLineEdit* buddy_;
  QToolButton* increase_;
  QToolButton* decrease_;
  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
};

}  // namespace glyphmill
