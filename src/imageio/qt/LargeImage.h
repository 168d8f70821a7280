#pragma once
// An empty picture for a decoder to fill. A photo's pixels take megabytes,
// and touching fresh memory one 4 KB page at a time costs more than
// decoding into it; a large picture is therefore placed in memory that the
// kernel may back with 2 MB pages.

#include <QImage>
#include <QSize>

namespace glyphmill {

QImage LargeImage(QSize size, QImage::Format format);

}  // namespace glyphmill
