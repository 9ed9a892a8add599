// read_docx_content: the body of the main document part as one text, then its notes.
#include "formats/docx.h"

#include <memory>

#include "common/text.h"
#include "formats/docx/body_text.h"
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

// The lines joined by line breaks, each freed once it is copied, so that a long document is
// held about once rather than twice; a single line is taken as it is.
QString joined_lines(QStringList& lines) {
    if (lines.size() == 1) return std::move(lines.front());
    qsizetype size = lines.isEmpty() ? 0 : lines.size() - 1;
    for (const QString& line : std::as_const(lines)) size += line.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) out += u'\n';
        out += lines[i];
        lines[i] = QString();
    }
    return out;
}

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
    // The main part first: reading it is most of the work.
    auto document =
        std::make_unique<docx::MainDocument>(package.zip().read_part(part), part.mid(1));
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

    QStringList lines = document->lines(true, state);
    document.reset();  // its parse is no longer needed: a large body is not held twice
    const docx::DocumentWalker note_walker(part.mid(1), {true}, state);
    size_t next_footnote = 0;
    size_t next_endnote = 0;
    append_notes(footnotes, next_footnote, note_walker, lines);
    append_notes(endnotes, next_endnote, note_walker, lines);
    append_notes(footnotes, next_footnote, note_walker, lines);  // referred to by endnotes
    DocxContent content;
    content.text = trim_ws(joined_lines(lines));
    content.only_objects_or_pictures = content.text.isEmpty() && counts.pictures_or_objects > 0;
    content.unknown_symbols = counts.unknown_symbols;
    return content;
}

QString read_docx_text(const QString& docx_path) {
    return read_docx_content(docx_path).text;
}

}  // namespace lx
