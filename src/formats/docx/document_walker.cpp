// Block level: paragraphs, tables and the wrappers around them.
#include "formats/docx/document_walker.h"

#include <utility>

#include "common/errors.h"
#include "common/text.h"
#include "formats/docx/element_scope.h"
#include "formats/docx/list_numbering.h"

namespace lx::docx {

namespace {

// Real documents nest a few dozen levels; a crafted one could nest deeply enough to exhaust
// the stack of a recursive walk.
constexpr int kMaxDepth = 256;

// A cell's content on one line: its paragraphs, breaks, tabs and the rows and cells of tables
// nested in it joined with spaces, so that a tab only ever separates the cells of a row. Empty
// paragraphs add nothing (a cell that holds a table ends with one).
QString flattened_cell(const QStringList& lines) {
    QString out;
    for (const QString& line : lines) {
        QString piece = line;
        piece.replace(u'\t', u' ').replace(u'\n', u' ');
        piece = trim_ws(piece);
        if (piece.isEmpty()) continue;
        if (!out.isEmpty()) out += u' ';
        out += piece;
    }
    return out;
}

}  // namespace

DocumentWalker::DocumentWalker(QString part_label, Options options, ReadingState state)
    : part_label_(std::move(part_label)), options_(options), state_(state) {}

void DocumentWalker::check_depth(int depth) const {
    if (depth > kMaxDepth) {
        throw Error(QStringLiteral("DOCX 文件已损坏：%1 的元素嵌套过深").arg(part_label_));
    }
}

template <typename Visit>
void DocumentWalker::for_each_item(const pugi::xml_node& container, const NamespaceScope& scope,
                                   int depth, const Visit& visit) const {
    check_depth(depth);
    for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const ElementScope own(scope, c);
        const NamespaceScope::Name name = own.name_of(c);
        if (is_word_ns(name.uri)) {
            if (name.local == "sdtContent" || name.local == "customXml" ||
                name.local == "smartTag" || name.local == "ins" || name.local == "moveTo") {
                for_each_item(c, own.get(), depth + 1, visit);
            } else if (name.local == "sdt") {
                // Only the content: the properties hold placeholders and list entries.
                for (pugi::xml_node s = c.first_child(); s; s = s.next_sibling()) {
                    if (s.type() != pugi::node_element) continue;
                    const ElementScope inner(own.get(), s);
                    const NamespaceScope::Name sn = inner.name_of(s);
                    if (is_word_ns(sn.uri) && sn.local == "sdtContent") {
                        for_each_item(s, inner.get(), depth + 2, visit);
                    }
                }
            } else {
                visit(c, own.get(), name.local, depth + 1);
            }
        } else if (is_math_ns(name.uri) && (name.local == "oMathPara" || name.local == "oMath")) {
            visit(c, own.get(), name.local, depth + 1);  // an equation standing as a block
        } else if (name.uri == kMarkupCompatibilityNs && name.local == "AlternateContent") {
            const pugi::xml_node branch = chosen_alternative(c, own.get());
            if (branch) {
                const ElementScope inner(own.get(), branch);
                for_each_item(branch, inner.get(), depth + 2, visit);
            }
        }
    }
}

void DocumentWalker::read_blocks(const pugi::xml_node& container, const NamespaceScope& scope,
                                 int depth, QStringList& lines) const {
    QString drop_cap;
    read_blocks(container, scope, depth, lines, drop_cap);
    if (!drop_cap.isEmpty()) lines.append(drop_cap);
}

void DocumentWalker::read_blocks(const pugi::xml_node& container, const NamespaceScope& scope,
                                 int depth, QStringList& lines, QString& drop_cap) const {
    auto flush_drop_cap = [&] {
        if (!drop_cap.isEmpty()) lines.append(std::exchange(drop_cap, QString()));
    };
    for_each_item(
        container, scope, depth,
        [&](const pugi::xml_node& e, const NamespaceScope& s, std::string_view local, int d) {
            if (local == "p") {
                read_paragraph(e, s, d, lines, drop_cap);
                return;
            }
            flush_drop_cap();  // a drop cap before anything but a paragraph stays on its own
            if (local == "tbl") {
                read_table(e, s, d, lines);
            } else if (local == "oMathPara" || local == "oMath") {
                std::string text;
                collect_math(e, s, d, text);
                lines.append(QString::fromUtf8(text));
            }
        });
}

namespace {

// What a paragraph's own properties say about its number and its frame. A recorded earlier
// state (pPrChange) is not them.
struct ParagraphProperties {
    std::string style;
    std::optional<std::string> num_id;
    std::optional<int> level;
    bool drop_cap = false;
};

ParagraphProperties paragraph_properties(const pugi::xml_node& p, const NamespaceScope& scope,
                                         bool numbering) {
    ParagraphProperties props;
    // The properties come first in a paragraph.
    pugi::xml_node ppr = p.first_child();
    while (ppr && ppr.type() != pugi::node_element) ppr = ppr.next_sibling();
    if (!ppr) return props;
    const ElementScope ps(scope, ppr);
    const NamespaceScope::Name name = ps.name_of(ppr);
    if (!is_word_ns(name.uri) || name.local != "pPr") return props;
    if (const pugi::xml_node frame = find_word_child(ppr, ps.get(), "framePr")) {
        const std::string drop =
            word_attribute(frame, ElementScope(ps.get(), frame).get(), "dropCap").value_or("none");
        props.drop_cap = drop == "drop" || drop == "margin";
    }
    if (!numbering) return props;
    for_each_word_child(
        ppr, ps.get(),
        [&](const pugi::xml_node& c, const NamespaceScope& cs, std::string_view local) {
            if (local == "pStyle") {
                props.style = word_attribute(c, cs, "val").value_or(std::string());
            } else if (local == "numPr") {
                for_each_word_child(
                    c, cs,
                    [&](const pugi::xml_node& n, const NamespaceScope& ns, std::string_view l) {
                        if (l == "numId") props.num_id = word_attribute(n, ns, "val");
                        if (l == "ilvl") props.level = word_int_attribute(n, ns, "val");
                    });
            }
        });
    return props;
}

}  // namespace

void DocumentWalker::read_paragraph(const pugi::xml_node& p, const NamespaceScope& scope, int depth,
                                    QStringList& lines, QString& drop_cap) const {
    const bool numbering = state_.numbering != nullptr && state_.numbering->has_lists();
    const ParagraphProperties props = paragraph_properties(p, scope, numbering);
    std::string text;
    QStringList boxes;
    collect_inline(p, scope, depth, text, boxes);
    if (props.drop_cap) {
        drop_cap += trim_ws(QString::fromUtf8(text));
        lines += boxes;
        return;
    }
    const QString label =
        numbering ? state_.numbering->paragraph_label(props.style, props.num_id, props.level)
                  : QString();
    QString line = label + std::exchange(drop_cap, QString()) + QString::fromUtf8(text);
    lines.append(options_.strip_trailing_space ? rstrip_ws(line) : line);
    lines += boxes;
}

void DocumentWalker::read_table(const pugi::xml_node& tbl, const NamespaceScope& scope, int depth,
                                QStringList& lines) const {
    for_each_item(
        tbl, scope, depth,
        [&](const pugi::xml_node& tr, const NamespaceScope& rs, std::string_view local, int d) {
            if (local == "tbl") {  // not valid here, but a nested table must not be lost
                read_table(tr, rs, d, lines);
                return;
            }
            if (local != "tr") return;
            QStringList cells;
            for_each_item(tr, rs, d,
                          [&](const pugi::xml_node& tc, const NamespaceScope& cs,
                              std::string_view cell_local, int cd) {
                              if (cell_local != "tc") return;
                              QStringList cell_lines;
                              read_blocks(tc, cs, cd, cell_lines);
                              cells.append(flattened_cell(cell_lines));
                          });
            lines.append(cells.join(u'\t'));
        });
}

}  // namespace lx::docx
