#include "formats/docx/xml_namespaces.h"

namespace lx::docx {

namespace {

constexpr std::string_view kXmlns = "xmlns";

}  // namespace

bool NamespaceScope::declares_namespaces(const pugi::xml_node& element) {
    for (const pugi::xml_attribute& a : element.attributes()) {
        if (std::string_view(a.name()).substr(0, kXmlns.size()) == kXmlns) return true;
    }
    return false;
}

NamespaceScope::NamespaceScope(const NamespaceScope* parent, const pugi::xml_node& element)
    : parent_(parent) {
    for (const pugi::xml_attribute& a : element.attributes()) {
        const std::string_view name = a.name();
        // A prefix declared twice on one element: the later declaration wins.
        if (name == kXmlns) {
            own_.insert_or_assign(std::string_view(), a.value());
        } else if (name.size() > kXmlns.size() + 1 &&
                   name.substr(0, kXmlns.size() + 1) == "xmlns:") {
            own_.insert_or_assign(name.substr(kXmlns.size() + 1), a.value());
        }
    }
}

std::string_view NamespaceScope::uri_of(std::string_view prefix) const {
    for (const NamespaceScope* s = this; s != nullptr; s = s->parent_) {
        const auto found = s->own_.find(prefix);
        if (found != s->own_.end()) return found->second;
    }
    return {};
}

NamespaceScope::Name NamespaceScope::name_of(const pugi::xml_node& element) const {
    const std::string_view name = element.name();
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {uri_of({}), name};
    return {uri_of(name.substr(0, colon)), name.substr(colon + 1)};
}

}  // namespace lx::docx
