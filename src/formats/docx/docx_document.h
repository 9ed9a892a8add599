#pragma once

#include <pugixml.hpp>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

#include "common/paragraphs.h"

namespace lx::docx {

// Hands out the paragraphs a package is written with, one per call: the text and the style id
// ("" for Normal); false once there are no more. The text stays valid until the next call.
using ParagraphSource = std::function<bool(QStringView* text, QByteArray* style_id)>;

// A new document made from the default template, built in memory and saved as a package.
class DocxDocument {
public:
    DocxDocument();
    DocxDocument(const DocxDocument&) = delete;
    DocxDocument& operator=(const DocxDocument&) = delete;

    // The style definitions part, for changing a style.
    pugi::xml_document& styles() { return styles_; }

    // Appends a paragraph with exactly this text and no style of its own. A tab becomes a tab
    // element; characters XML 1.0 cannot hold are left out.
    void append_paragraph(const QString& text);

    // The style definitions part as stored in the package.
    QByteArray styles_part() const;

    // The whole package as DOCX bytes.
    QByteArray to_package() const;
    // Writes the package to a file of any name.
    void save(const QString& path) const;
    // Writes the package with one more paragraph per line of `text` (lines as split_lines
    // cuts them) after those appended, made while the file is written: memory stays bounded
    // whatever the text's size or the length of a line.
    void save_with_lines(const QString& path, QStringView text) const;
    // The same with one paragraph per entry after those appended, a heading in the style
    // "Heading1" or "Heading2" of the template.
    void save_with_paragraphs(const QString& path, const QList<Paragraph>& paragraphs) const;

private:
    // Writes the package with the source's paragraphs streamed into the body.
    void save_streamed(const QString& path, const ParagraphSource& source) const;

    pugi::xml_document document_;
    pugi::xml_document styles_;
    pugi::xml_node body_;
    pugi::xml_node section_;
};

// The text without the characters XML 1.0 cannot hold: C0 controls other than tab, LF and CR,
// U+FFFE, U+FFFF and unpaired surrogates.
QString xml_safe_text(const QString& text);

}  // namespace lx::docx
