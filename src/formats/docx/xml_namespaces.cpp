#include "formats/docx/xml_namespaces.h"

#include <cstring>

namespace lx::docx {

namespace {

constexpr std::string_view kXmlns = "xmlns";

}  // namespace

bool NamespaceScope::declares_namespaces(const pugi::xml_node& element) {
    // Asked of every element read: no length is taken of names that do not start "xmlns".
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (name[0] == 'x' && std::strncmp(name, "xmlns", kXmlns.size()) == 0) return true;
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
    // Nearly every name of a part has one prefix: the last answer is kept.
    if (cached_ && prefix == cached_prefix_) return cached_uri_;
    std::string_view uri;
    for (const NamespaceScope* s = this; s != nullptr; s = s->parent_) {
        const auto found = s->own_.find(prefix);
        if (found != s->own_.end()) {
            uri = found->second;
            break;
        }
    }
    cached_ = true;
    cached_prefix_ = prefix;
    cached_uri_ = uri;
    return uri;
}

NamespaceScope::Name NamespaceScope::name_of(const pugi::xml_node& element) const {
    const std::string_view name = element.name();
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {uri_of({}), name};
    return {uri_of(name.substr(0, colon)), name.substr(colon + 1)};
}

}  // namespace lx::docx
