#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "formats/docx/xml_namespaces.h"

namespace lx::docx {

class ListNumbering;
class Notes;

// What the text does not show but its reader is told about.
struct ContentCounts {
    int pictures_or_objects = 0;  // drawings, VML pictures and embedded objects
    int unknown_symbols = 0;      // symbols of a font with no known character, read as U+FFFD
};

// What reading a document changes as it goes: list counters, note numbers and the counts of
// what the text leaves out. Each is optional.
struct ReadingState {
    ListNumbering* numbering = nullptr;
    Notes* footnotes = nullptr;
    Notes* endnotes = nullptr;
    ContentCounts* counts = nullptr;
};

// Reads WordprocessingML content as a reader sees it, one line per paragraph and per table
// row, in document order. A row is its cells' texts joined with a tab; a cell's text is all it
// holds (paragraphs, and the rows and cells of tables nested in it) joined with spaces. Content
// controls, custom XML and smart tag wrappers are read through wherever they stand. A paragraph
// starts with its list number, shows note references as "[n]", and is followed by the paragraphs of
// the text boxes it anchors. A drop cap (a framed paragraph holding a large first letter) joins the
// paragraph it starts. Symbols of decorative fonts read as their Unicode characters, and equations
// as linear text in their place.
class DocumentWalker {
public:
    struct Options {
        // Remove each paragraph's trailing white space, as the text of a document is read.
        bool strip_trailing_space = true;
    };

    DocumentWalker(QString part_label, Options options, ReadingState state = {});

    // Appends the lines of the blocks inside container (a body, a cell, a content control).
    void read_blocks(const pugi::xml_node& container, const NamespaceScope& scope, int depth,
                     QStringList& lines) const;
    // The same for one stretch of a container read a stretch at a time: a drop cap at the end
    // of the stretch waits in drop_cap for the paragraph that starts the next one, and the
    // caller appends what is left there once the container ends.
    void read_blocks(const pugi::xml_node& container, const NamespaceScope& scope, int depth,
                     QStringList& lines, QString& drop_cap) const;

private:
    // A drop cap's text waits in drop_cap for the paragraph it starts.
    void read_paragraph(const pugi::xml_node& p, const NamespaceScope& scope, int depth,
                        QStringList& lines, QString& drop_cap) const;
    void read_table(const pugi::xml_node& tbl, const NamespaceScope& scope, int depth,
                    QStringList& lines) const;

    // Calls visit(element, scope, depth) for each Word element inside container, looking through
    // content controls, custom XML, smart tags, insertions and alternate content.
    template <typename Visit>
    void for_each_item(const pugi::xml_node& container, const NamespaceScope& scope, int depth,
                       const Visit& visit) const;

    // Inline content of a paragraph: runs and what wraps them.
    // Text boxes met on the way leave their lines in boxes.
    void collect_inline(const pugi::xml_node& parent, const NamespaceScope& scope, int depth,
                        std::string& out, QStringList& boxes) const;
    void collect_inline_element(const pugi::xml_node& element, const NamespaceScope& parent_scope,
                                int depth, std::string& out, QStringList& boxes) const;
    // A run: its text, mapped through its font when that is a symbol font.
    void collect_run(const pugi::xml_node& run, const NamespaceScope& scope, int depth,
                     std::string& out, QStringList& boxes) const;
    // The text boxes inside a drawing, picture or object, in any vocabulary.
    void read_text_boxes(const pugi::xml_node& parent, const NamespaceScope& scope, int depth,
                         QStringList& boxes) const;
    // An equation (m:oMath or m:oMathPara) as linear text.
    void collect_math(const pugi::xml_node& math, const NamespaceScope& scope, int depth,
                      std::string& out) const;
    void collect_symbol(const pugi::xml_node& sym, const NamespaceScope& scope,
                        std::string& out) const;

    void check_depth(int depth) const;

    QString part_label_;
    Options options_;
    ReadingState state_;
};

}  // namespace lx::docx
