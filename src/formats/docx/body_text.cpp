#include "formats/docx/body_text.h"

#include "common/errors.h"
#include "formats/docx/document_walker.h"
#include "formats/docx/element_scope.h"

namespace lx::docx {

QStringList body_paragraph_texts(const QByteArray& document_xml, const QString& part_label,
                                 bool strip_trailing_space) {
    pugi::xml_document doc;
    // References are resolved by the reader itself, so that a bad one (&#0;) loses only its
    // own character. A run made of white space only is kept: it is text the reader sees.
    constexpr unsigned kParse = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol |
                                pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(document_xml.constData(), size_t(document_xml.size()), kParse);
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

    QStringList lines;
    const DocumentWalker walker(part_label, {strip_trailing_space});
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const ElementScope scope(root_scope, c);
        const NamespaceScope::Name name = scope.name_of(c);
        if (is_word_ns(name.uri) && name.local == "body") {
            walker.read_blocks(c, scope.get(), 1, lines);
            break;
        }
    }
    return lines;
}

}  // namespace lx::docx
