#pragma once

#include <string>
#include <string_view>

namespace lx::docx {

// Appends XML character data as written in the file (entity and character references not yet
// resolved) to out as UTF-8. The five predefined entities and numeric references are resolved;
// a reference to a character that XML does not allow (&#0;, a lone surrogate, a value past
// U+10FFFF) is dropped on its own, so the text around it survives. Anything else that starts
// with '&' is kept as written.
void append_xml_text(std::string_view raw, std::string& out);

// The resolved text of raw character data or an attribute value.
std::string xml_text(std::string_view raw);

// Appends c (a Unicode scalar value) to out as UTF-8.
void append_utf8(char32_t c, std::string& out);

}  // namespace lx::docx

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace lx::docx {

// Parses a package part for reading its text: references are left for append_xml_text, and a
// run made of white space only is kept. Throws lx::Error naming part_label when it is not XML.
void load_xml_part(pugi::xml_document& doc, const QByteArray& bytes, const QString& part_label);
// The same, parsing inside `bytes`, which must outlive doc and is changed by the parse.
void load_xml_part_in_place(pugi::xml_document& doc, QByteArray& bytes, const QString& part_label);

// The same on size bytes at data, for a stretch of a part parsed inside copies of the start tags
// around it: the first `prefix` bytes are those copies, and the rest begins at offset_in_part of
// the part, so that an error names the place in the part.
void load_xml_piece_in_place(pugi::xml_document& doc, char* data, size_t size,
                             const QString& part_label, size_t prefix, qint64 offset_in_part);

// Appends the resolved character data and CDATA directly inside element (w:t, m:t).
void append_element_text(const pugi::xml_node& element, std::string& out);

}  // namespace lx::docx
