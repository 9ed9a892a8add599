#include "formats/docx/docx_document.h"

#include <QDateTime>

#include "common/errors.h"
#include "formats/docx/default_template.h"
#include "formats/write_file_bytes.h"

namespace lx::docx {

namespace {

void load_template_part(pugi::xml_document& doc, const QByteArray& xml) {
    // The template is the program's own; a failure here is a programming error.
    const pugi::xml_parse_result r = doc.load_buffer(xml.constData(), size_t(xml.size()));
    if (!r) throw Error(QStringLiteral("内置 DOCX 模板有误（%1）").arg(r.description()));
}

class ByteWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
    QByteArray bytes;
};

QByteArray serialize(const pugi::xml_document& doc) {
    ByteWriter w;
    w.bytes = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
              "\r\n";
    // Raw output: indentation would add white space that is not part of the text.
    doc.document_element().print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.bytes;
}

void add_text(pugi::xml_node run, const QString& text) {
    if (text.isEmpty()) return;
    pugi::xml_node t = run.append_child("w:t");
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text.toUtf8().constData());
}

}  // namespace

QString xml_safe_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                out.append(c);
                out.append(text[++i]);
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        out.append(c);
    }
    return out;
}

DocxDocument::DocxDocument() {
    load_template_part(document_, template_document_xml());
    load_template_part(styles_, template_styles_xml());
    body_ = document_.document_element().child("w:body");
    section_ = body_.child("w:sectPr");
}

void DocxDocument::append_paragraph(const QString& text) {
    // The section properties stay the body's last child, as the format requires.
    pugi::xml_node p = body_.insert_child_before("w:p", section_);
    const QString safe = xml_safe_text(text);
    if (safe.isEmpty()) return;
    pugi::xml_node run = p.append_child("w:r");
    const QStringList pieces = safe.split(u'\t');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) run.append_child("w:tab");
        add_text(run, pieces[i]);
    }
}

QByteArray DocxDocument::to_package() const {
    std::vector<ZipEntry> entries = template_fixed_parts(QDateTime::currentDateTimeUtc());
    // After the content types and the package relationships, which readers look for first.
    entries.insert(entries.begin() + 2,
                   {{QStringLiteral("word/document.xml"), serialize(document_)},
                    {QStringLiteral("word/styles.xml"), serialize(styles_)}});
    return build_zip(entries);
}

void DocxDocument::save(const QString& path) const {
    write_file_bytes(path, to_package());
}

}  // namespace lx::docx
