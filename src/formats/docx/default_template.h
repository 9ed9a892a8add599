#pragma once

#include <QByteArray>
#include <QDateTime>

#include "formats/docx/zip_writer.h"

namespace lx::docx {

// The program's default DOCX template: an empty A4 document with the default paragraph style
// "Normal", settings, a font table and document properties.

// The main document part with an empty body that ends in its section properties.
QByteArray template_document_xml();
// The style definitions; "Normal" is the default paragraph style, "Heading1" to "Heading3"
// are Word's built-in "heading 1" to "heading 3".
QByteArray template_styles_xml();
// Every other part of the package, in the order they are stored, with the creation time
// written into the core properties.
std::vector<ZipEntry> template_fixed_parts(const QDateTime& created);

}  // namespace lx::docx
