#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "formats/docx/xml_namespaces.h"

namespace lx::docx {

// Reads WordprocessingML content as a reader sees it, one line per paragraph and per table
// row, in document order. A row is its cells' texts joined with a tab; a cell's text is its
// paragraphs (and the rows of tables nested in it) joined with LF. Content controls, custom XML
// and smart tag wrappers are read through wherever they stand.
class DocumentWalker {
public:
    struct Options {
        // Remove each paragraph's trailing white space, as the text of a document is read.
        bool strip_trailing_space = true;
    };

    DocumentWalker(QString part_label, Options options);

    // Appends the lines of the blocks inside container (a body, a cell, a content control).
    void read_blocks(const pugi::xml_node& container, const NamespaceScope& scope, int depth,
                     QStringList& lines) const;

private:
    void read_paragraph(const pugi::xml_node& p, const NamespaceScope& scope, int depth,
                        QStringList& lines) const;
    void read_table(const pugi::xml_node& tbl, const NamespaceScope& scope, int depth,
                    QStringList& lines) const;

    // Calls visit(element, scope, depth) for each Word element inside container, looking through
    // content controls, custom XML, smart tags, insertions and alternate content.
    template <typename Visit>
    void for_each_item(const pugi::xml_node& container, const NamespaceScope& scope, int depth,
                       const Visit& visit) const;

    // Inline content of a paragraph: runs and what wraps them.
    void collect_inline(const pugi::xml_node& parent, const NamespaceScope& scope, int depth,
                        std::string& out) const;
    void collect_inline_element(const pugi::xml_node& element, const NamespaceScope& parent_scope,
                                int depth, std::string& out) const;

    void check_depth(int depth) const;

    QString part_label_;
    Options options_;
};

// The branch of an mc:AlternateContent that a reader knowing only the base format shows: the
// fallback, or without one the first choice. Null when there is neither.
pugi::xml_node chosen_alternative(const pugi::xml_node& alternate, const NamespaceScope& scope);

}  // namespace lx::docx
