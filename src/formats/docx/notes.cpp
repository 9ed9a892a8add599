#include "formats/docx/notes.h"

#include "formats/docx/element_scope.h"
#include "formats/docx/number_format.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

Notes::Notes(QByteArray part_xml, const QString& part_label, std::string format, int start)
    : buffer_(std::move(part_xml)), format_(std::move(format)), next_(start) {
    if (buffer_.isEmpty()) return;
    load_xml_part_in_place(doc_, buffer_, part_label);
    const pugi::xml_node root = doc_.document_element();
    scope_ = NamespaceScope(nullptr, root);
    for_each_word_child(
        root, scope_,
        [&](const pugi::xml_node& e, const NamespaceScope& s, std::string_view local) {
            if (local != "footnote" && local != "endnote") return;
            // Separators and continuation notices are page furniture, not notes.
            const std::string type = word_attribute(e, s, "type").value_or("normal");
            if (type != "normal") return;
            const std::optional<std::string> id = word_attribute(e, s, "id");
            if (id) notes_.emplace(*id, e);
        });
}

QString Notes::take_reference(const std::string& id) {
    const QString mark = QStringLiteral("[%1]").arg(format_number(next_++, format_));
    const auto found = notes_.find(id);
    if (found != notes_.end()) {
        referenced_.push_back({mark, found->second});
        notes_.erase(found);  // a note is listed once
    }
    return mark;
}

void Notes::take_custom_reference(const std::string& id) {
    const auto found = notes_.find(id);
    if (found == notes_.end()) return;
    referenced_.push_back({QString(), found->second});
    notes_.erase(found);
}

}  // namespace lx::docx
