#pragma once

#include <optional>

#include "formats/docx/xml_namespaces.h"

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
