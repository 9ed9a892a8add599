#include "formats/docx/element_scope.h"

#include <charconv>

#include "formats/docx/xml_text.h"

namespace lx::docx {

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

std::optional<std::string> word_attribute(const pugi::xml_node& element,
                                          const NamespaceScope& scope, std::string_view local) {
    for (const pugi::xml_attribute& a : element.attributes()) {
        const std::string_view name = a.name();
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            if (name == local) return xml_text(a.value());
            continue;
        }
        if (name.substr(colon + 1) == local && is_word_ns(scope.uri_of(name.substr(0, colon)))) {
            return xml_text(a.value());
        }
    }
    return std::nullopt;
}

bool word_on(const pugi::xml_node& element, const NamespaceScope& scope) {
    const std::optional<std::string> v = word_attribute(element, scope, "val");
    return !v || *v == "1" || *v == "true" || *v == "on";
}

std::optional<int> word_int_attribute(const pugi::xml_node& element, const NamespaceScope& scope,
                                      std::string_view local) {
    const std::optional<std::string> v = word_attribute(element, scope, local);
    if (!v) return std::nullopt;
    int n = 0;
    const char* begin = v->data();
    const char* end = begin + v->size();
    while (begin < end && *begin == ' ') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc() || ptr == begin) return std::nullopt;
    return n;
}

}  // namespace lx::docx
