// Equations (Office Math) as linear text, in the manner of Word's linear format: a/b, x^2,
// x_i, √x, (…) and ∑_(i=1)^n, with an operand in parentheses when it is more than one name or
// number.
#include <cctype>
#include <functional>
#include <optional>
#include <string>

#include "formats/docx/document_walker.h"
#include "formats/docx/element_scope.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

namespace {

// A math attribute (m:val) of element with its references resolved; nothing when absent.
std::optional<std::string> math_attribute(const pugi::xml_node& element,
                                          const NamespaceScope& scope, std::string_view local) {
    for (const pugi::xml_attribute& a : element.attributes()) {
        const std::string_view name = a.name();
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos ? name == local
                                            : name.substr(colon + 1) == local &&
                                                  is_math_ns(scope.uri_of(name.substr(0, colon)))) {
            return xml_text(a.value());
        }
    }
    return std::nullopt;
}

// True when text reads as one operand without parentheses: one character, or letters and
// digits only.
bool is_atom(const std::string& text) {
    if (text.empty()) return true;
    size_t characters = 0;
    bool plain = true;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++characters;
        if (c < 0x80 && !std::isalnum(c) && c != '.') plain = false;
    }
    return characters <= 1 || plain;
}

std::string operand(const std::string& text) {
    return is_atom(text) ? text : "(" + text + ")";
}

// Walks one equation; children named by local part are found in the math vocabulary only.
class LinearMath {
public:
    explicit LinearMath(const std::function<void(int)>& check_depth) : check_depth_(check_depth) {}

    // The linear text of each child of parent in turn.
    void children(const pugi::xml_node& parent, const NamespaceScope& scope, int depth,
                  std::string& out) const {
        check_depth_(depth);
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) element(c, scope, depth + 1, out);
        }
    }

    void element(const pugi::xml_node& e, const NamespaceScope& parent_scope, int depth,
                 std::string& out) const {
        const ElementScope own(parent_scope, e);
        const NamespaceScope& scope = own.get();
        const NamespaceScope::Name name = own.name_of(e);
        const std::string_view l = name.local;
        if (is_word_ns(name.uri)) {
            if (l == "t") append_element_text(e, out);  // a Word run inside an equation
            return;
        }
        if (!is_math_ns(name.uri) || l.ends_with("Pr")) return;  // properties are not text
        if (l == "t") {
            append_element_text(e, out);
        } else if (l == "oMathPara") {
            // Each equation of a display block on a line of its own.
            bool first = true;
            for_each_math(e, scope, [&](const pugi::xml_node& c, const NamespaceScope& cs) {
                if (!first) out += '\n';
                first = false;
                element(c, cs, depth + 1, out);
            });
        } else if (l == "f") {
            out +=
                operand(arg(e, scope, depth, "num")) + "/" + operand(arg(e, scope, depth, "den"));
        } else if (l == "sSup" || l == "sSub" || l == "sSubSup") {
            out += operand(arg(e, scope, depth, "e"));
            scripts(e, scope, depth, out);
        } else if (l == "sPre") {
            scripts(e, scope, depth, out);
            out += operand(arg(e, scope, depth, "e"));
        } else if (l == "limLow" || l == "limUpp") {
            out += arg(e, scope, depth, "e") + (l == "limLow" ? "_" : "^") +
                   operand(arg(e, scope, depth, "lim"));
        } else if (l == "rad") {
            radical(e, scope, depth, out);
        } else if (l == "d") {
            delimited(e, scope, depth, out);
        } else if (l == "nary") {
            out += property(e, scope, "naryPr", "chr").value_or("∫");
            scripts(e, scope, depth, out);
            out += ' ' + arg(e, scope, depth, "e");
        } else if (l == "func") {
            const std::string argument = arg(e, scope, depth, "e");
            const bool bracketed = !argument.empty() && std::string_view("([{|").find(
                                                            argument[0]) != std::string_view::npos;
            out += arg(e, scope, depth, "fName") + (bracketed ? "" : " ") + argument;
        } else if (l == "acc") {
            out +=
                arg(e, scope, depth, "e") + property(e, scope, "accPr", "chr").value_or("\u0302");
        } else if (l == "m" || l == "eqArr") {
            // A matrix or an array of equations: cells joined by &, rows by @.
            out += l == "m" ? "■(" : "█(";
            bool first = true;
            for_each_math(e, scope, [&](const pugi::xml_node& row, const NamespaceScope& rs) {
                if (!first) out += '@';
                first = false;
                if (l == "eqArr") {
                    element(row, rs, depth + 1, out);
                    return;
                }
                bool first_cell = true;
                for_each_math(row, rs, [&](const pugi::xml_node& cell, const NamespaceScope& cs) {
                    if (!first_cell) out += '&';
                    first_cell = false;
                    element(cell, cs, depth + 2, out);
                });
            });
            out += ')';
        } else {
            // m:oMath, m:r, arguments (m:e, m:num …), boxes, bars, group characters, phantoms.
            children(e, scope, depth, out);
        }
    }

private:
    // Calls f(child, scope) for each math element among parent's children, properties aside.
    template <typename F>
    void for_each_math(const pugi::xml_node& parent, const NamespaceScope& scope,
                       const F& f) const {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const ElementScope cs(scope, c);
            const NamespaceScope::Name n = cs.name_of(c);
            if (is_math_ns(n.uri) && !n.local.ends_with("Pr")) f(c, cs.get());
        }
    }

    pugi::xml_node child(const pugi::xml_node& parent, const NamespaceScope& scope,
                         std::string_view local) const {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const NamespaceScope::Name n = ElementScope(scope, c).name_of(c);
            if (is_math_ns(n.uri) && n.local == local) return c;
        }
        return {};
    }

    // The linear text of parent's argument named local; empty when it has none.
    std::string arg(const pugi::xml_node& parent, const NamespaceScope& scope, int depth,
                    std::string_view local) const {
        std::string text;
        if (const pugi::xml_node c = child(parent, scope, local)) {
            const ElementScope cs(scope, c);
            children(c, cs.get(), depth + 1, text);
        }
        return text;
    }

    // The m:val of a property (chr, begChr …) inside parent's properties element.
    std::optional<std::string> property(const pugi::xml_node& parent, const NamespaceScope& scope,
                                        std::string_view properties, std::string_view local) const {
        const pugi::xml_node pr = child(parent, scope, properties);
        if (!pr) return std::nullopt;
        const ElementScope ps(scope, pr);
        const pugi::xml_node p = child(pr, ps.get(), local);
        if (!p) return std::nullopt;
        return math_attribute(p, ElementScope(ps.get(), p).get(), "val").value_or(std::string());
    }

    void scripts(const pugi::xml_node& e, const NamespaceScope& scope, int depth,
                 std::string& out) const {
        const std::string sub = arg(e, scope, depth, "sub");
        const std::string sup = arg(e, scope, depth, "sup");
        if (!sub.empty()) out += "_" + operand(sub);
        if (!sup.empty()) out += "^" + operand(sup);
    }

    void radical(const pugi::xml_node& e, const NamespaceScope& scope, int depth,
                 std::string& out) const {
        const std::string degree = arg(e, scope, depth, "deg");
        const std::string base = arg(e, scope, depth, "e");
        if (degree.empty()) {
            out += "√" + operand(base);
        } else if (degree == "3" || degree == "4") {
            out += (degree == "3" ? "∛" : "∜") + operand(base);
        } else {
            out += "√(" + degree + "&" + base + ")";
        }
    }

    void delimited(const pugi::xml_node& e, const NamespaceScope& scope, int depth,
                   std::string& out) const {
        out += property(e, scope, "dPr", "begChr").value_or("(");
        const std::string separator = property(e, scope, "dPr", "sepChr").value_or("|");
        bool first = true;
        for_each_math(e, scope, [&](const pugi::xml_node& c, const NamespaceScope& cs) {
            if (cs.name_of(c).local != "e") return;
            if (!first) out += separator;
            first = false;
            children(c, cs, depth + 1, out);
        });
        out += property(e, scope, "dPr", "endChr").value_or(")");
    }

    const std::function<void(int)>& check_depth_;
};

}  // namespace

void DocumentWalker::collect_math(const pugi::xml_node& math, const NamespaceScope& scope,
                                  int depth, std::string& out) const {
    const std::function<void(int)> check = [this](int d) { check_depth(d); };
    LinearMath(check).element(math, scope, depth, out);
}

}  // namespace lx::docx
