#pragma once

#include <pugixml.hpp>

#include <string_view>
#include <unordered_map>

namespace lx::docx {

inline constexpr std::string_view kWordNs =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kWordStrictNs =
    "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr std::string_view kMathNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/math";
inline constexpr std::string_view kMathStrictNs = "http://purl.oclc.org/ooxml/officeDocument/math";
inline constexpr std::string_view kMarkupCompatibilityNs =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

// The namespace declarations in force at an element. pugixml keeps names as written, so a
// reader that must accept any prefix resolves them itself. A scope is made only for elements
// that declare namespaces; the others share their parent's. Each scope maps only its own
// declarations and asks its parent for the rest, so neither making a scope nor resolving a
// prefix costs more than the declarations of one element per level (a root with 200,000
// prefixes above 500,000 paragraphs reads in linear time). The parent must outlive the scope.
class NamespaceScope {
public:
    NamespaceScope() = default;
    // The scope inside `element`: the parent's bindings plus the element's own declarations.
    NamespaceScope(const NamespaceScope* parent, const pugi::xml_node& element);

    static bool declares_namespaces(const pugi::xml_node& element);

    // The namespace of a prefix ("" for the default namespace); empty when unbound.
    std::string_view uri_of(std::string_view prefix) const;

    // The namespace and local part of an element's name.
    struct Name {
        std::string_view uri;
        std::string_view local;
    };
    Name name_of(const pugi::xml_node& element) const;

private:
    const NamespaceScope* parent_ = nullptr;
    std::unordered_map<std::string_view, std::string_view> own_;
    // The last prefix resolved and its namespace. A scope is used by one reader at a time.
    mutable bool cached_ = false;
    mutable std::string_view cached_prefix_, cached_uri_;
};

inline bool is_word_ns(std::string_view uri) {
    return uri == kWordNs || uri == kWordStrictNs;
}

inline bool is_math_ns(std::string_view uri) {
    return uri == kMathNs || uri == kMathStrictNs;
}

}  // namespace lx::docx
