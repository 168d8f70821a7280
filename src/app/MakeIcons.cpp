// Writes the program's icon for installation, drawn at build time from the
// character ROM the build embeds: glyphmill.svg (scalable, one square per
// pixel) and glyphmill-SIZE.png for the fixed sizes of the icon theme.
// Usage: glyphmill-make-icons FOLDER

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "app/ProgramIcon.h"
#include "imageio/StartupRom.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: glyphmill-make-icons FOLDER\n");
    return 2;
  }
  const auto rom = glyphmill::LoadCharacterRomAtStart();
  if (!rom) {
    std::fprintf(stderr, "glyphmill-make-icons: %s\n", rom.Failure().Text().c_str());
    return 1;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const QImage pixels = glyphmill::ProgramImage(*rom, 10);
  QFile svg(folder.filePath("glyphmill.svg"));
  if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "glyphmill-make-icons: cannot write %s\n", qPrintable(svg.fileName()));
    return 1;
  }
  QTextStream out(&svg);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
         "viewBox=\"0 0 10 10\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"1\" height=\"1\" fill=\""
          << QColor(pixels.pixel(x, y)).name() << "\"/>\n";
    }
  }
  out << "</svg>\n";
  out.flush();
  if (out.status() != QTextStream::Ok || !svg.flush()) {
    return 1;
  }
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QString name = folder.filePath(QStringLiteral("glyphmill-%1.png").arg(size));
    if (!glyphmill::ProgramImage(*rom, size).save(name, "PNG")) {
      std::fprintf(stderr, "glyphmill-make-icons: cannot write %s\n", qPrintable(name));
      return 1;
    }
  }
  return 0;
}
