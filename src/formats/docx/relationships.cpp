#include "formats/docx/relationships.h"

#include <pugixml.hpp>

#include <cstring>

#include "common/errors.h"
#include "formats/docx/part_names.h"
#include "formats/docx/zip_package.h"

namespace lx::docx {

namespace {

// Relationships parts are rarely prefixed, but nothing forbids it: compare local names.
bool has_local_name(const pugi::xml_node& node, const char* local) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

QString attr(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.attribute(name).value());
}

}  // namespace

std::vector<Relationship> parse_relationships(const QByteArray& xml, const QString& source_part,
                                              const QString& part_label) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.constData(), size_t(xml.size()));
    if (!parsed) {
        throw Error(QStringLiteral("DOCX 文件已损坏：无法解析 %1（%2）")
                        .arg(part_label, QString::fromUtf8(parsed.description())));
    }
    std::vector<Relationship> rels;
    for (const pugi::xml_node& node : doc.document_element().children()) {
        if (node.type() != pugi::node_element || !has_local_name(node, "Relationship")) continue;
        Relationship r;
        r.id = attr(node, "Id");
        r.type = attr(node, "Type");
        r.target = attr(node, "Target");
        r.external = attr(node, "TargetMode").compare(u"External", Qt::CaseInsensitive) == 0;
        if (!r.external) r.target_part = resolve_part_target(source_part, r.target);
        rels.push_back(std::move(r));
    }
    return rels;
}

std::vector<Relationship> read_relationships(const ZipPackage& package,
                                             const QString& source_part) {
    const QString rels_part = relationships_part_of(source_part);
    if (!package.has_part(rels_part)) return {};
    return parse_relationships(package.read_part(rels_part), source_part, rels_part.mid(1));
}

}  // namespace lx::docx
