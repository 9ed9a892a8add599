// Inline level: the text of a paragraph's runs and of what wraps them.
#include "formats/docx/document_walker.h"
#include "formats/docx/element_scope.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

namespace {

// Word elements whose content is not text a reader sees in the paragraph: properties, field
// instructions, deleted and moved-away text, ruby pronunciation guides, and drawings, pictures
// and embedded objects (their text boxes hold paragraphs of their own).
bool is_hidden_content(std::string_view local) {
    static constexpr std::string_view kHidden[] = {
        "pPr",       "rPr",          "sdtPr",   "sdtEndPr", "customXmlPr", "smartTagPr",
        "instrText", "delInstrText", "delText", "del",      "moveFrom",    "rt",
        "drawing",   "pict",         "object",  "fldData",
    };
    for (std::string_view h : kHidden) {
        if (h == local) return true;
    }
    return false;
}

void append_character_data(const pugi::xml_node& element, std::string& out) {
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata) {
            append_xml_text(c.value(), out);
        } else if (c.type() == pugi::node_cdata) {
            out += c.value();
        }
    }
}

}  // namespace

void DocumentWalker::collect_inline(const pugi::xml_node& parent, const NamespaceScope& scope,
                                    int depth, std::string& out) const {
    check_depth(depth);
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) collect_inline_element(child, scope, depth, out);
    }
}

void DocumentWalker::collect_inline_element(const pugi::xml_node& element,
                                            const NamespaceScope& parent_scope, int depth,
                                            std::string& out) const {
    const ElementScope scope(parent_scope, element);
    const NamespaceScope::Name name = scope.name_of(element);

    if (is_word_ns(name.uri)) {
        if (name.local == "t") {
            append_character_data(element, out);
        } else if (name.local == "tab" || name.local == "ptab") {
            out += '\t';
        } else if (name.local == "br" || name.local == "cr") {
            out += '\n';
        } else if (name.local == "noBreakHyphen") {
            out += '-';
        } else if (!is_hidden_content(name.local)) {
            // Runs, hyperlinks, smart tags, content controls, simple fields, insertions.
            collect_inline(element, scope.get(), depth + 1, out);
        }
    } else if (name.uri == kMarkupCompatibilityNs && name.local == "AlternateContent") {
        const pugi::xml_node branch = chosen_alternative(element, scope.get());
        if (branch) {
            const ElementScope inner(scope.get(), branch);
            collect_inline(branch, inner.get(), depth + 1, out);
        }
    }
    // Elements of other vocabularies (math, extensions) are not paragraph text.
}

}  // namespace lx::docx
