#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/docx/xml_namespaces.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

// The namespace scope of one element: its own when it declares namespaces, otherwise its
// parent's, which is then shared rather than copied.
class ElementScope {
public:
    ElementScope(const NamespaceScope& parent, const pugi::xml_node& element) : scope_(&parent) {
        if (NamespaceScope::declares_namespaces(element)) {
            own_.emplace(&parent, element);
            scope_ = &*own_;
        }
    }
    ElementScope(const ElementScope&) = delete;
    ElementScope& operator=(const ElementScope&) = delete;

    const NamespaceScope& get() const { return *scope_; }
    NamespaceScope::Name name_of(const pugi::xml_node& element) const {
        return scope_->name_of(element);
    }

private:
    std::optional<NamespaceScope> own_;
    const NamespaceScope* scope_;
};

}  // namespace lx::docx

namespace lx::docx {

// The branch of an mc:AlternateContent that a reader knowing only the base format shows: the
// fallback, or without one the first choice. Null when there is neither.
pugi::xml_node chosen_alternative(const pugi::xml_node& alternate, const NamespaceScope& scope);

// Calls f(child, child_scope, local_name) for each Word element among parent's children,
// looking into the branch an mc:AlternateContent chooses.
template <typename F>
void for_each_word_child(const pugi::xml_node& parent, const NamespaceScope& scope, const F& f,
                         int depth = 0) {
    if (depth > 8) return;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const ElementScope own(scope, c);
        const NamespaceScope::Name name = own.name_of(c);
        if (is_word_ns(name.uri)) {
            f(c, own.get(), name.local);
        } else if (name.uri == kMarkupCompatibilityNs && name.local == "AlternateContent") {
            const pugi::xml_node chosen = chosen_alternative(c, own.get());
            if (chosen) {
                const ElementScope inner(own.get(), chosen);
                for_each_word_child(chosen, inner.get(), f, depth + 1);
            }
        }
    }
}

// The first Word child element of parent named local; null when there is none.
inline pugi::xml_node word_child(const pugi::xml_node& parent, const NamespaceScope& scope,
                                 std::string_view local) {
    pugi::xml_node found;
    for_each_word_child(parent, scope,
                        [&](const pugi::xml_node& c, const NamespaceScope&, std::string_view l) {
                            if (!found && l == local) found = c;
                        });
    return found;
}

// The first child element of parent that is the Word element named local, found by comparing
// the local part of each name before resolving any namespace: cheap enough for every run and
// paragraph. Unlike word_child it does not look into alternate content, where properties do not
// stand. Null when there is none.
inline pugi::xml_node find_word_child(const pugi::xml_node& parent, const NamespaceScope& scope,
                                      std::string_view local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = c.name();
        const size_t colon = name.find(':');
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != local) continue;
        if (is_word_ns(ElementScope(scope, c).name_of(c).uri)) return c;
    }
    return {};
}

// Parses a whole part and calls f as for_each_word_child on the children of its root element.
template <typename F>
void for_each_part_element(const QByteArray& xml, const QString& part_label, const F& f) {
    pugi::xml_document doc;
    load_xml_part(doc, xml, part_label);
    const pugi::xml_node root = doc.document_element();
    const NamespaceScope scope(nullptr, root);
    for_each_word_child(root, scope, f);
}

// A Word attribute of element (w:val, w:id …) with its references resolved; nothing when it is
// absent. An attribute without a prefix is taken too, as some producers write them so.
std::optional<std::string> word_attribute(const pugi::xml_node& element,
                                          const NamespaceScope& scope, std::string_view local);

// Word's on/off values: absent value or "1", "true", "on" mean on.
bool word_on(const pugi::xml_node& element, const NamespaceScope& scope);

// An integer attribute; nothing when absent or not a number.
std::optional<int> word_int_attribute(const pugi::xml_node& element, const NamespaceScope& scope,
                                      std::string_view local);

}  // namespace lx::docx
