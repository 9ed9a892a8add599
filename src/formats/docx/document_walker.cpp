// Block level: paragraphs, tables and the wrappers around them.
#include "formats/docx/document_walker.h"

#include "common/errors.h"
#include "common/text.h"
#include "formats/docx/element_scope.h"
#include "formats/docx/list_numbering.h"

namespace lx::docx {

namespace {

// Real documents nest a few dozen levels; a crafted one could nest deeply enough to exhaust
// the stack of a recursive walk.
constexpr int kMaxDepth = 256;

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
    for_each_item(
        container, scope, depth,
        [&](const pugi::xml_node& e, const NamespaceScope& s, std::string_view local, int d) {
            if (local == "p") {
                read_paragraph(e, s, d, lines);
            } else if (local == "tbl") {
                read_table(e, s, d, lines);
            }
        });
}

void DocumentWalker::read_paragraph(const pugi::xml_node& p, const NamespaceScope& scope, int depth,
                                    QStringList& lines) const {
    std::string text;
    QStringList boxes;
    collect_inline(p, scope, depth, text, boxes);
    QString line = list_label(p, scope) + QString::fromUtf8(text);
    lines.append(options_.strip_trailing_space ? rstrip_ws(line) : line);
    lines += boxes;
}

QString DocumentWalker::list_label(const pugi::xml_node& p, const NamespaceScope& scope) const {
    if (state_.numbering == nullptr || !state_.numbering->has_lists()) return QString();
    std::string style;
    std::optional<std::string> num_id;
    std::optional<int> level;
    // The properties come first in a paragraph.
    pugi::xml_node ppr = p.first_child();
    while (ppr && ppr.type() != pugi::node_element) ppr = ppr.next_sibling();
    const ElementScope ps(scope, ppr);
    const NamespaceScope::Name name = ppr ? ps.name_of(ppr) : NamespaceScope::Name{};
    if (is_word_ns(name.uri) && name.local == "pPr") {
        // Only the paragraph's own properties: a recorded earlier state (pPrChange) is not it.
        for_each_word_child(
            ppr, ps.get(),
            [&](const pugi::xml_node& c, const NamespaceScope& cs, std::string_view local) {
                if (local == "pStyle") {
                    style = word_attribute(c, cs, "val").value_or(std::string());
                } else if (local == "numPr") {
                    for_each_word_child(
                        c, cs,
                        [&](const pugi::xml_node& n, const NamespaceScope& ns, std::string_view l) {
                            if (l == "numId") num_id = word_attribute(n, ns, "val");
                            if (l == "ilvl") level = word_int_attribute(n, ns, "val");
                        });
                }
            });
    }
    return state_.numbering->paragraph_label(style, num_id, level);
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
            for_each_item(
                tr, rs, d,
                [&](const pugi::xml_node& tc, const NamespaceScope& cs, std::string_view cell_local,
                    int cd) {
                    if (cell_local != "tc") return;
                    QStringList cell_lines;
                    read_blocks(tc, cs, cd, cell_lines);
                    // A cell ends with a paragraph, so one that holds a table ends with an empty
                    // one.
                    const QString cell_text = cell_lines.join(u'\n');
                    cells.append(options_.strip_trailing_space ? rstrip_ws(cell_text) : cell_text);
                });
            lines.append(cells.join(u'\t'));
        });
}

}  // namespace lx::docx
