#include "formats/docx/body_text.h"

#include <optional>
#include <string>

#include "common/errors.h"
#include "formats/docx/xml_namespaces.h"

namespace lx::docx {

namespace {

// Real documents nest a few dozen levels; a crafted one could nest deeply enough to exhaust
// the stack of a recursive walk.
constexpr int kMaxDepth = 256;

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
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    }
}

class TextCollector {
public:
    explicit TextCollector(const QString& part_label) : part_label_(part_label) {}

    void collect_children(const pugi::xml_node& parent, const NamespaceScope& scope, int depth,
                          std::string& out) const {
        if (depth > kMaxDepth) {
            throw Error(QStringLiteral("DOCX 文件已损坏：%1 的元素嵌套过深").arg(part_label_));
        }
        for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) collect_element(child, scope, depth, out);
        }
    }

private:
    void collect_element(const pugi::xml_node& element, const NamespaceScope& parent_scope,
                         int depth, std::string& out) const {
        std::optional<NamespaceScope> own;
        if (NamespaceScope::declares_namespaces(element)) own.emplace(&parent_scope, element);
        const NamespaceScope& scope = own ? *own : parent_scope;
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
                collect_children(element, scope, depth + 1, out);
            }
        } else if (name.uri == kMarkupCompatibilityNs && name.local == "AlternateContent") {
            collect_alternate(element, scope, depth, out);
        }
        // Elements of other vocabularies (math, extensions) are not paragraph text.
    }

    // Markup compatibility: the fallback is what a reader that knows only the base format
    // shows; without one, the first choice.
    void collect_alternate(const pugi::xml_node& element, const NamespaceScope& scope, int depth,
                           std::string& out) const {
        pugi::xml_node chosen;
        for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const std::string_view local = scope.name_of(c).local;
            if (local == "Fallback") {
                chosen = c;
                break;
            }
            if (local == "Choice" && !chosen) chosen = c;
        }
        if (!chosen) return;
        std::optional<NamespaceScope> own;
        if (NamespaceScope::declares_namespaces(chosen)) own.emplace(&scope, chosen);
        collect_children(chosen, own ? *own : scope, depth + 1, out);
    }

    QString part_label_;
};

pugi::xml_node word_child(const pugi::xml_node& parent, const NamespaceScope& scope,
                          std::string_view local, std::optional<NamespaceScope>& child_scope) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        child_scope.reset();
        if (NamespaceScope::declares_namespaces(c)) child_scope.emplace(&scope, c);
        const NamespaceScope::Name name = (child_scope ? *child_scope : scope).name_of(c);
        if (is_word_ns(name.uri) && name.local == local) return c;
    }
    return {};
}

}  // namespace

QStringList body_paragraph_texts(const QByteArray& document_xml, const QString& part_label) {
    pugi::xml_document doc;
    // Keep a run made of white space only: it is text the reader sees.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(document_xml.constData(), size_t(document_xml.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
        throw Error(QStringLiteral("DOCX 文件已损坏：无法解析 %1（%2，位置 %3）")
                        .arg(part_label, QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset));
    }
    const pugi::xml_node root = doc.document_element();
    const NamespaceScope root_scope(nullptr, root);
    const NamespaceScope::Name root_name = root_scope.name_of(root);
    if (!is_word_ns(root_name.uri) || root_name.local != "document") {
        throw Error(
            QStringLiteral("不是 Word 文档：%1 不是 WordprocessingML 文档").arg(part_label));
    }

    std::optional<NamespaceScope> body_own;
    const pugi::xml_node body = word_child(root, root_scope, "body", body_own);
    const NamespaceScope& body_scope = body_own ? *body_own : root_scope;

    const TextCollector collector(part_label);
    QStringList paragraphs;
    std::string text;
    for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::optional<NamespaceScope> own;
        if (NamespaceScope::declares_namespaces(c)) own.emplace(&body_scope, c);
        const NamespaceScope& scope = own ? *own : body_scope;
        const NamespaceScope::Name name = scope.name_of(c);
        if (!is_word_ns(name.uri) || name.local != "p") continue;
        text.clear();
        collector.collect_children(c, scope, 1, text);
        paragraphs.append(QString::fromUtf8(text));
    }
    return paragraphs;
}

}  // namespace lx::docx
