#include "formats/docx/body_text.h"

#include <algorithm>

#include "common/errors.h"
#include "formats/docx/body_text_stream.h"
#include "formats/docx/document_walker.h"
#include "formats/docx/element_scope.h"
#include "formats/docx/xml_text.h"

namespace lx::docx {

MainDocument::MainDocument(QByteArray document_xml, const QString& part_label)
    : buffer_(std::move(document_xml)), part_label_(part_label) {
    // References are resolved by the reader itself, so that a bad one (&#0;) loses only its
    // own character.
    load_xml_part_in_place(doc_, buffer_, part_label);
    const pugi::xml_node root = doc_.document_element();
    root_scope_ = NamespaceScope(nullptr, root);
    const NamespaceScope::Name root_name = root_scope_.name_of(root);
    if (!is_word_ns(root_name.uri) || root_name.local != "document") {
        throw Error(
            QStringLiteral("不是 Word 文档：%1 不是 WordprocessingML 文档").arg(part_label));
    }
}

QStringList MainDocument::lines(bool strip_trailing_space, const ReadingState& state) const {
    QStringList lines;
    const pugi::xml_node root = doc_.document_element();
    const DocumentWalker walker(part_label_, {strip_trailing_space}, state);
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const ElementScope scope(root_scope_, c);
        const NamespaceScope::Name name = scope.name_of(c);
        // Some producers write more than one body: each is read, in order.
        if (is_word_ns(name.uri) && name.local == "body")
            walker.read_blocks(c, scope.get(), 1, lines);
    }
    return lines;
}

QStringList body_paragraph_texts(const QByteArray& document_xml, const QString& part_label,
                                 bool strip_trailing_space) {
    // Read as a package's main part is, a stretch at a time.
    QStringList out;
    const DocumentWalker walker(part_label, {strip_trailing_space}, {});
    BodyTextStream stream(part_label, walker, [&out](QStringList& lines) { out += lines; });
    constexpr qsizetype kFeed = 1 << 16;
    for (qsizetype at = 0; at < document_xml.size(); at += kFeed) {
        stream.feed(document_xml.constData() + at,
                    size_t(std::min(kFeed, document_xml.size() - at)));
    }
    stream.finish();
    return out;
}

}  // namespace lx::docx
