#pragma once

#include <QByteArray>

namespace lx {

// The TrueType bytes of a font whose glyphs draw nothing (Tesseract's pdf.ttf), for the
// invisible text layer over scanned pages; carried in the program so no file is looked for.
QByteArray glyphless_font_bytes();

}  // namespace lx
