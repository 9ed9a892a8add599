#pragma once

#include <QString>

namespace lx {

// Lays a plain text out on A4 pages and writes it as a PDF at `path`, creating its folder.
// The writer with the standard CJK font (no font file needed) is tried first; if anything in
// it fails, the writer that embeds a TrueType font writes the same text to the same path.
// Only that second writer's error leaves the call, and std::bad_alloc from either.
void write_pdf_from_text(const QString& path, const QString& text);

}  // namespace lx
