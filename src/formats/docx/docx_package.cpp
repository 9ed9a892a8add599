#include "formats/docx/docx_package.h"

#include "common/errors.h"

namespace lx::docx {

namespace {

// Transitional and strict packages name the relationship differently; both end the same way.
bool is_office_document(const Relationship& r) {
    return r.type.endsWith(QStringLiteral("/officeDocument"));
}

}  // namespace

DocxPackage::DocxPackage(const QString& path, qint64 max_part_size) : zip_(path, max_part_size) {
    const QString root = QStringLiteral("/");
    if (!zip_.has_part(QStringLiteral("/_rels/.rels"))) {
        throw Error(QStringLiteral("不是有效的 DOCX 文件：缺少包关系部件 _rels/.rels"));
    }
    for (const Relationship& r : read_relationships(zip_, root)) {
        if (r.external || !is_office_document(r)) continue;
        if (!zip_.has_part(r.target_part)) {
            throw Error(
                QStringLiteral("DOCX 文件已损坏：缺少主文档部件 %1").arg(r.target_part.mid(1)));
        }
        main_part_ = r.target_part;
        return;
    }
    throw Error(QStringLiteral("不是有效的 DOCX 文件：找不到主文档部件"));
}

}  // namespace lx::docx
