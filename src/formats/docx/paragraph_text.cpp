// Inline level: the text of a paragraph's runs and of what wraps them.
#include "formats/docx/document_walker.h"

#include <charconv>
#include <utility>

#include "formats/docx/element_scope.h"
#include "formats/docx/notes.h"
#include "formats/docx/symbol_fonts.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

namespace {

// Word elements whose content is not text a reader sees in the paragraph: properties, field
// instructions, deleted and moved-away text, ruby pronunciation guides.
bool is_hidden_content(std::string_view local) {
    static constexpr std::string_view kHidden[] = {
        "pPr",          "rPr",     "sdtPr", "sdtEndPr", "customXmlPr", "smartTagPr", "instrText",
        "delInstrText", "delText", "del",   "moveFrom", "rt",          "fldData",
    };
    for (std::string_view h : kHidden) {
        if (h == local) return true;
    }
    return false;
}

// The character a symbol stands for; U+FFFD, counted, when its font's code has none.
char32_t symbol_of(const pugi::xml_node& sym, const NamespaceScope& scope, ContentCounts* counts) {
    const std::string font = word_attribute(sym, scope, "font").value_or(std::string());
    const std::string hex = word_attribute(sym, scope, "char").value_or(std::string());
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
    std::optional<char32_t> c;
    if (ec == std::errc() && end == hex.data() + hex.size() && code <= 0x10FFFF) {
        c = symbol_character(font, char32_t(code));
    }
    if (c && (*c < 0xD800 || *c > 0xDFFF)) return *c;
    if (counts != nullptr) ++counts->unknown_symbols;
    return U'\uFFFD';
}

// The symbol font (Symbol, Wingdings) a run's own properties set for its text; empty for any
// other font.
std::string run_symbol_font(const pugi::xml_node& rpr, const NamespaceScope& scope) {
    const pugi::xml_node fonts = find_word_child(rpr, scope, "rFonts");
    if (!fonts) return {};
    const ElementScope fs(scope, fonts);
    for (const char* slot : {"ascii", "hAnsi"}) {
        const std::optional<std::string> font = word_attribute(fonts, fs.get(), slot);
        if (font && is_known_symbol_font(*font)) return *font;
    }
    return {};
}

std::string_view local_part(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

void DocumentWalker::collect_inline(const pugi::xml_node& parent, const NamespaceScope& scope,
                                    int depth, std::string& out, QStringList& boxes) const {
    check_depth(depth);
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            collect_inline_element(child, scope, depth, out, boxes);
        }
    }
}

void DocumentWalker::collect_run(const pugi::xml_node& run, const NamespaceScope& scope, int depth,
                                 std::string& out, QStringList& boxes) const {
    check_depth(depth);
    std::string font;
    const size_t from = out.size();
    bool first = true;
    for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // The properties, which come first, are looked at here for their font; they are no text.
        if (std::exchange(first, false) && local_part(child.name()) == "rPr") {
            const ElementScope rs(scope, child);
            if (is_word_ns(rs.name_of(child).uri)) {
                font = run_symbol_font(child, rs.get());
                continue;
            }
        }
        collect_inline_element(child, scope, depth, out, boxes);
    }
    if (!font.empty()) {
        const int unknown = map_symbol_font_text(font, out, from);
        if (state_.counts != nullptr) state_.counts->unknown_symbols += unknown;
    }
}

void DocumentWalker::read_text_boxes(const pugi::xml_node& parent, const NamespaceScope& scope,
                                     int depth, QStringList& boxes) const {
    check_depth(depth);
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const ElementScope own(scope, c);
        const NamespaceScope::Name name = own.name_of(c);
        if (is_word_ns(name.uri) && name.local == "txbxContent") {
            read_blocks(c, own.get(), depth + 1, boxes);
        } else if (name.uri == kMarkupCompatibilityNs && name.local == "AlternateContent") {
            // Both branches usually hold the same text box: read it once.
            if (const pugi::xml_node branch = chosen_alternative(c, own.get())) {
                const ElementScope inner(own.get(), branch);
                read_text_boxes(branch, inner.get(), depth + 2, boxes);
            }
        } else {
            read_text_boxes(c, own.get(), depth + 1, boxes);
        }
    }
}

void DocumentWalker::collect_inline_element(const pugi::xml_node& element,
                                            const NamespaceScope& parent_scope, int depth,
                                            std::string& out, QStringList& boxes) const {
    const ElementScope scope(parent_scope, element);
    const NamespaceScope::Name name = scope.name_of(element);

    if (is_word_ns(name.uri)) {
        if (name.local == "t") {
            append_element_text(element, out);
        } else if (name.local == "tab" || name.local == "ptab") {
            out += '\t';
        } else if (name.local == "br" || name.local == "cr") {
            out += '\n';
        } else if (name.local == "noBreakHyphen") {
            out += '-';
        } else if (name.local == "footnoteReference" || name.local == "endnoteReference") {
            Notes* notes = name.local == "footnoteReference" ? state_.footnotes : state_.endnotes;
            // With a custom mark the mark is the run text that follows; no number is taken.
            const std::optional<std::string> custom =
                word_attribute(element, scope.get(), "customMarkFollows");
            const bool custom_mark =
                custom && (*custom == "1" || *custom == "true" || *custom == "on");
            const std::string id = word_attribute(element, scope.get(), "id").value_or("");
            if (notes != nullptr && custom_mark) {
                notes->take_custom_reference(id);
            } else if (notes != nullptr) {
                out += notes->take_reference(id).toStdString();
            }
        } else if (name.local == "r") {
            collect_run(element, scope.get(), depth + 1, out, boxes);
        } else if (name.local == "sym") {
            append_utf8(symbol_of(element, scope.get(), state_.counts), out);
        } else if (name.local == "drawing" || name.local == "pict" || name.local == "object") {
            if (state_.counts != nullptr) ++state_.counts->pictures_or_objects;
            read_text_boxes(element, scope.get(), depth + 1, boxes);
        } else if (!is_hidden_content(name.local)) {
            // Runs, hyperlinks, smart tags, content controls, simple fields, insertions.
            collect_inline(element, scope.get(), depth + 1, out, boxes);
        }
    } else if (name.uri == kMarkupCompatibilityNs && name.local == "AlternateContent") {
        const pugi::xml_node branch = chosen_alternative(element, scope.get());
        if (branch) {
            const ElementScope inner(scope.get(), branch);
            collect_inline(branch, inner.get(), depth + 1, out, boxes);
        }
    } else if (is_math_ns(name.uri) && (name.local == "oMathPara" || name.local == "oMath")) {
        collect_math(element, parent_scope, depth + 1, out);
    }
    // Elements of other vocabularies (extensions) are not paragraph text.
}

}  // namespace lx::docx
