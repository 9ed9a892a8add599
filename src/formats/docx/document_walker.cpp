// Block level: paragraphs, tables and the wrappers around them.
#include "formats/docx/document_walker.h"

#include "common/errors.h"
#include "common/text.h"
#include "formats/docx/element_scope.h"

namespace lx::docx {

namespace {

// Real documents nest a few dozen levels; a crafted one could nest deeply enough to exhaust
// the stack of a recursive walk.
constexpr int kMaxDepth = 256;

}  // namespace

pugi::xml_node chosen_alternative(const pugi::xml_node& alternate, const NamespaceScope& scope) {
    pugi::xml_node chosen;
    for (pugi::xml_node c = alternate.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const NamespaceScope::Name name = ElementScope(scope, c).name_of(c);
        if (name.uri != kMarkupCompatibilityNs) continue;
        if (name.local == "Fallback") return c;
        if (name.local == "Choice" && !chosen) chosen = c;
    }
    return chosen;
}

DocumentWalker::DocumentWalker(QString part_label, Options options)
    : part_label_(std::move(part_label)), options_(options) {}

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
    collect_inline(p, scope, depth, text);
    QString line = QString::fromUtf8(text);
    lines.append(options_.strip_trailing_space ? rstrip_ws(line) : line);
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
