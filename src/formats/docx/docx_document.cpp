#include "formats/docx/docx_document.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

#include "common/errors.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "formats/docx/default_template.h"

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

bool is_xml_safe(QStringView s, qsizetype i) {
    const QChar c = s[i];
    const char16_t u = c.unicode();
    if (c.isHighSurrogate()) return i + 1 < s.size() && s[i + 1].isLowSurrogate();
    if (c.isLowSurrogate()) return i > 0 && s[i - 1].isHighSurrogate();
    if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') return false;
    return u != 0xFFFE && u != 0xFFFF;
}

void append_escaped(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
}

// Paragraphs as WordprocessingML, made a piece at a time: each call gives the next stretch of
// about kChunk bytes, a long paragraph spread over as many calls as it needs.
class ParagraphStream {
public:
    explicit ParagraphStream(ParagraphSource source) : source_(std::move(source)) {}

    QByteArray next() {
        QByteArray out;
        while (out.size() < kChunk) {
            if (!in_line_) {
                if (!source_(&line_, &style_)) break;
                out += "<w:p>";
                if (!style_.isEmpty()) out += "<w:pPr><w:pStyle w:val=\"" + style_ + "\"/></w:pPr>";
                bool any = false;
                for (qsizetype i = 0; i < line_.size() && !any; ++i) any = is_xml_safe(line_, i);
                if (!any) {
                    out += "</w:p>";
                    continue;
                }
                out += "<w:r>";
                in_line_ = true;
                line_pos_ = 0;
            }
            qsizetype end = std::min(line_.size(), line_pos_ + kPiece);
            if (end < line_.size() && line_[end - 1].isHighSurrogate()) --end;
            const QString safe = xml_safe_text(line_.sliced(line_pos_, end - line_pos_).toString());
            const QStringList parts = safe.split(u'\t');
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) out += "<w:tab/>";
                if (parts[i].isEmpty()) continue;
                out += "<w:t xml:space=\"preserve\">";
                append_escaped(out, parts[i]);
                out += "</w:t>";
            }
            line_pos_ = end;
            if (line_pos_ >= line_.size()) {
                out += "</w:r></w:p>";
                in_line_ = false;
            }
        }
        return out;
    }

private:
    static constexpr qsizetype kChunk = 1 << 16;
    static constexpr qsizetype kPiece = 1 << 14;
    ParagraphSource source_;
    QStringView line_;
    QByteArray style_;
    qsizetype line_pos_ = 0;
    bool in_line_ = false;
};

QByteArray style_id_of(ParagraphKind kind) {
    switch (kind) {
        case ParagraphKind::Heading1:
            return QByteArrayLiteral("Heading1");
        case ParagraphKind::Heading2:
            return QByteArrayLiteral("Heading2");
        case ParagraphKind::Body:
            break;
    }
    return {};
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

QByteArray DocxDocument::styles_part() const {
    return serialize(styles_);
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

void DocxDocument::save_with_lines(const QString& path, QStringView text) const {
    qsizetype pos = 0;
    save_streamed(path, [text, pos](QStringView* line, QByteArray* style) mutable {
        style->clear();
        return next_line(text, &pos, line);
    });
}

void DocxDocument::save_with_paragraphs(const QString& path,
                                        const QList<Paragraph>& paragraphs) const {
    qsizetype i = 0;
    save_streamed(path, [&paragraphs, i](QStringView* text, QByteArray* style) mutable {
        if (i >= paragraphs.size()) return false;
        *text = paragraphs[i].text;
        *style = style_id_of(paragraphs[i].kind);
        ++i;
        return true;
    });
}

void DocxDocument::save_streamed(const QString& path, const ParagraphSource& source) const {
    // The main part around a marker where the streamed paragraphs go.
    pugi::xml_document copy;
    copy.reset(document_);
    pugi::xml_node body = copy.document_element().child("w:body");
    body.insert_child_before("lx-lines", body.child("w:sectPr"));
    const QByteArray xml = serialize(copy);
    QByteArray marker = "<lx-lines />";
    if (!xml.contains(marker)) marker = "<lx-lines/>";
    const qsizetype at = xml.indexOf(marker);
    if (at < 0) throw Error(QStringLiteral("内置 DOCX 模板有误（正文位置）"));
    QByteArray head = xml.left(at);
    QByteArray tail = xml.mid(at + marker.size());

    ParagraphStream paragraphs(source);
    int stage = 0;
    const StreamedZipEntry document{QStringLiteral("word/document.xml"), [&]() -> QByteArray {
                                        for (;;) {
                                            switch (stage) {
                                                case 0:
                                                    ++stage;
                                                    return std::exchange(head, {});
                                                case 1: {
                                                    QByteArray piece = paragraphs.next();
                                                    if (!piece.isEmpty()) return piece;
                                                    ++stage;
                                                    continue;
                                                }
                                                case 2:
                                                    ++stage;
                                                    return std::exchange(tail, {});
                                                default:
                                                    return {};
                                            }
                                        }
                                    }};
    const std::vector<ZipEntry> entries = template_fixed_parts(QDateTime::currentDateTimeUtc());
    std::vector<ZipEntry> all{{QStringLiteral("word/styles.xml"), serialize(styles_)}};
    all.insert(all.begin(), entries.begin(), entries.begin() + 2);
    all.insert(all.end(), entries.begin() + 2, entries.end());
    // After the content types and the package relationships, which readers look for first.
    write_zip_file(path, all, 2, document);
}

}  // namespace lx::docx
