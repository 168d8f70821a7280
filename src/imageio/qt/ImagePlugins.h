#pragma once
// QtGui's image plugins (JPEG, GIF, TIFF, WebP, ICO, ...), found only when
// the first picture that needs one comes. Finding them reads every plugin
// file in Qt's folder, about 7 ms of a start, and the formats QtGui reads
// itself (PNG, BMP, PPM, XBM, XPM) need none: a command-line run that
// converts a PNG pays nothing for them.

#include <QByteArray>

namespace glyphmill {

// From now on, the plugins are looked for only when NeedImagePlugins asks
// for them. Call once at the start, before any picture is read (the
// command line; the window wants every format at once for its dialogs).
void DeferImagePlugins();

// Whether reading `format` ("png", "jpeg", "", ...) takes a plugin: every
// format QtGui does not read itself, and any when the format is not named.
bool NeedsImagePlugin(const QByteArray& format);

// Makes the plugins known, if they were deferred and are not yet (from any
// thread, once).
void NeedImagePlugins();

}  // namespace glyphmill
