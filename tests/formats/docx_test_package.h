#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "formats/docx/zip_writer.h"

namespace lx::test {

// Hand-made DOCX packages for the cases no word processor writes.

inline constexpr char kWordNsUri[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// "_rels/.rels" pointing the officeDocument relationship at main_part (no leading slash).
QByteArray package_rels(const QString& main_part);
// A relationships part with the given <Relationship .../> elements.
QByteArray relationships(const QString& relationship_elements);
// A main document part with the w prefix bound to WordprocessingML and the given body content.
QByteArray document_with_body(const QString& body_xml);

// Writes a package with the main part at word/document.xml holding the body content, plus any
// extra entries.
void write_simple_docx(const QString& path, const QString& body_xml,
                       const std::vector<docx::ZipEntry>& extra = {});
void write_package(const QString& path, const std::vector<docx::ZipEntry>& entries);

}  // namespace lx::test
