// read_docx_content: the body of the main document part as one text, then its notes.
#include "formats/docx/docx.h"

#include <memory>

#include "common/errors.h"
#include "common/text.h"
#include "formats/docx/body_text_stream.h"
#include "formats/docx/docx_package.h"
#include "formats/docx/element_scope.h"
#include "formats/docx/list_numbering.h"
#include "formats/docx/notes.h"
#include "formats/docx/xml_text.h"

namespace lx {

namespace {

using docx::NamespaceScope;

// The parts the main part relates to that reading needs, by relationship type.
struct RelatedParts {
    QString numbering, styles, footnotes, endnotes, settings;
};

RelatedParts related_parts(const docx::DocxPackage& package) {
    RelatedParts parts;
    for (const docx::Relationship& r :
         docx::read_relationships(package.zip(), package.main_part())) {
        if (r.external || !package.zip().has_part(r.target_part)) continue;
        const QString type = r.type.section(u'/', -1);
        QString* slot = type == u"numbering"   ? &parts.numbering
                        : type == u"styles"    ? &parts.styles
                        : type == u"footnotes" ? &parts.footnotes
                        : type == u"endnotes"  ? &parts.endnotes
                        : type == u"settings"  ? &parts.settings
                                               : nullptr;
        if (slot != nullptr && slot->isEmpty()) *slot = r.target_part;
    }
    return parts;
}

QByteArray read_if_any(const docx::DocxPackage& package, const QString& part) {
    return part.isEmpty() ? QByteArray() : package.zip().read_part(part);
}

// Whether a header, footer or comment of the document holds text: what a reader may take for
// the document's text when its body has none. A damaged part says nothing.
bool has_text_outside_body(const docx::DocxPackage& package) {
    struct TextFinder : pugi::xml_tree_walker {
        bool found = false;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() != pugi::node_element) return true;
            const std::string_view name = n.name();
            const size_t colon = name.find(':');
            if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != "t")
                return true;
            std::string text;
            docx::append_element_text(n, text);
            found = !is_blank(QString::fromUtf8(text));
            return !found;
        }
    };
    for (const docx::Relationship& r :
         docx::read_relationships(package.zip(), package.main_part())) {
        const QString type = r.type.section(u'/', -1);
        if (type != u"header" && type != u"footer" && type != u"comments") continue;
        if (r.external || !package.zip().has_part(r.target_part)) continue;
        try {
            pugi::xml_document doc;
            docx::load_xml_part(doc, package.zip().read_part(r.target_part), r.target_part.mid(1));
            TextFinder finder;
            doc.traverse(finder);
            if (finder.found) return true;
        } catch (const Error&) {
        }
    }
    return false;
}

// How the document writes its note numbers: w:footnotePr / w:endnotePr of the settings.
struct NoteNumbering {
    std::string format;
    int start = 1;
};

NoteNumbering note_numbering(const QByteArray& settings_xml, std::string_view element,
                             std::string default_format) {
    NoteNumbering n{std::move(default_format), 1};
    if (settings_xml.isEmpty()) return n;
    docx::for_each_part_element(
        settings_xml, QStringLiteral("settings.xml"),
        [&](const pugi::xml_node& e, const NamespaceScope& s, std::string_view local) {
            if (local != element) return;
            docx::for_each_word_child(
                e, s, [&](const pugi::xml_node& c, const NamespaceScope& cs, std::string_view l) {
                    if (l == "numFmt")
                        n.format = docx::word_attribute(c, cs, "val").value_or(n.format);
                    if (l == "numStart")
                        n.start = docx::word_int_attribute(c, cs, "val").value_or(1);
                });
        });
    return n;
}

// Lines joined with LF as they come, each freed once it is copied.
class JoinedLines {
public:
    void append(QStringList& lines) {
        for (QString& line : lines) {
            if (any_) text_ += u'\n';
            any_ = true;
            text_ += line;
            line = QString();
        }
    }
    // The text without white space at either end, trimmed where it lies.
    QString take_trimmed() {
        qsizetype e = text_.size();
        while (e > 0 && is_space(text_[e - 1].unicode())) --e;
        qsizetype b = 0;
        while (b < e && is_space(text_[b].unicode())) ++b;
        text_.truncate(e);
        text_.remove(0, b);
        text_.squeeze();
        return std::move(text_);
    }

private:
    QString text_;
    bool any_ = false;
};

// Each note as "[n] text": its first line carries the mark, later paragraphs follow as lines.
// Starts at note `next` and leaves it past the last one listed. A note may refer to further
// notes while it is read, which then join the list.
void append_notes(const docx::Notes& notes, size_t& next, const docx::DocumentWalker& walker,
                  QStringList& lines) {
    for (; next < notes.referenced().size(); ++next) {
        const docx::Notes::Referenced r = notes.referenced()[next];
        const docx::ElementScope scope(notes.scope(), r.note);
        QStringList note_lines;
        walker.read_blocks(r.note, scope.get(), 1, note_lines);
        const QString first = note_lines.isEmpty() ? QString() : lstrip_ws(note_lines.takeFirst());
        if (r.mark.isEmpty()) {
            lines.append(first);  // a custom mark is part of the note's own text
        } else {
            lines.append(first.isEmpty() ? r.mark : r.mark + u' ' + first);
        }
        lines += note_lines;
    }
}

}  // namespace

DocxContent read_docx_content(const QString& docx_path) {
    const docx::DocxPackage package(docx_path);
    const QString part = package.main_part();
    const RelatedParts parts = related_parts(package);

    docx::ListNumbering numbering(read_if_any(package, parts.numbering),
                                  read_if_any(package, parts.styles));
    const QByteArray settings = read_if_any(package, parts.settings);
    const NoteNumbering fn = note_numbering(settings, "footnotePr", "decimal");
    const NoteNumbering en = note_numbering(settings, "endnotePr", "lowerRoman");
    docx::Notes footnotes(read_if_any(package, parts.footnotes), parts.footnotes.mid(1), fn.format,
                          fn.start);
    docx::Notes endnotes(read_if_any(package, parts.endnotes), parts.endnotes.mid(1), en.format,
                         en.start);
    docx::ContentCounts counts;
    const docx::ReadingState state{&numbering, &footnotes, &endnotes, &counts};

    // The body is read while it is unpacked: neither its XML nor its tree is ever held whole.
    const docx::DocumentWalker walker(part.mid(1), {true}, state);
    JoinedLines text;
    docx::BodyTextStream body(part.mid(1), walker, [&](QStringList& lines) { text.append(lines); });
    package.zip().read_part_pieces(
        part, docx::ZipPackage::Content::Xml,
        [&](const char* data, qsizetype size) { body.feed(data, size_t(size)); });
    body.finish();
    QStringList lines;
    size_t next_footnote = 0;
    size_t next_endnote = 0;
    append_notes(footnotes, next_footnote, walker, lines);
    append_notes(endnotes, next_endnote, walker, lines);
    append_notes(footnotes, next_footnote, walker, lines);  // referred to by endnotes
    text.append(lines);
    DocxContent content;
    content.text = text.take_trimmed();
    content.only_objects_or_pictures = content.text.isEmpty() && counts.pictures_or_objects > 0;
    content.unknown_symbols = counts.unknown_symbols;
    if (content.text.isEmpty()) content.text_only_outside_body = has_text_outside_body(package);
    return content;
}

QString read_docx_text(const QString& docx_path) {
    return read_docx_content(docx_path).text;
}

}  // namespace lx
