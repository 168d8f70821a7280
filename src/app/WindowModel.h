#pragma once
// The main window's model: the state of the work flow (WindowState), the
// clip the picture is a frame of and the picture's own name. Every change
// goes through it and is announced with what it touched; the window's
// pictures, lists and controls follow the announcement, so what they show
// and which commands are available never fall behind the state.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/LoadDialog.h"
#include "app/SaveFormats.h"
#include "app/WindowState.h"
#include "conversion/Conversion.h"

namespace glyphmill {

class WindowModel : public QObject {
  Q_OBJECT

 public:
  // What a change touched, beyond how far the work flow has come (which
  // every change may move).
  enum Touched : unsigned {
    kFlow = 0,
    kInput = 1u << 0,
    kWork = 1u << 1,
    kOutput = 1u << 2,
    kCounts = 1u << 3,  // the counts and the background
    kOptions = 1u << 4,
    kPalette = 1u << 5,
  };

  // The screen is matched with the glyphs of `rom`.
  explicit WindowModel(const CharacterRom& rom, QObject* parent = nullptr)
      : QObject(parent), state_(rom) {}

  const WindowState& State() const { return state_; }
  // The animation the input picture is a frame of, if it is one.
  const std::optional<LoadedClip>& Clip() const { return clip_; }
  // The picture's own name, for the files that name what they hold.
  const std::string& PictureName() const { return pictureName_; }

  // What Save as offers now: the files Export offers, by the same rule, and
  // the whole clip's when the picture is a frame of one.
  std::vector<SaveAsEntry> SaveAsChoices() const {
    return SaveAsEntries(AvailabilityOf(state_).exportSource, clip_.has_value());
  }

  // The screen the window shows as a conversion of one picture, for its
  // files.
  Conversion Screen() const;
  // The whole clip the picture is a frame of, converted as the window
  // converted the frame: placed alike, with the window's choices, over the
  // background the D021 group shows. Only while there is a clip.
  ClipRequest ClipToConvert() const;

  // `edit` changes the state; then the change is announced.
  void Change(unsigned touched, const std::function<void(WindowState&)>& edit) {
    edit(state_);
    emit Changed(touched);
  }

  // A picture handed over by the load dialog, from the file `fileName`.
  void Load(Picture input, std::optional<LoadedClip> clip, const QString& fileName);

 signals:
  void Changed(unsigned touched);

 private:
  WindowState state_;
  std::optional<LoadedClip> clip_;
  std::string pictureName_ = "screen";
};

}  // namespace glyphmill
