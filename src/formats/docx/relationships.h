#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace lx::docx {

class ZipPackage;

struct Relationship {
    QString id;
    QString type;
    QString target;       // as written in the relationships part
    QString target_part;  // resolved part name; empty for an external target
    bool external = false;
};

// The relationships listed in a relationships part, in the order the part lists them.
// source_part is the part they belong to ("/" for the package); part_label names the
// relationships part in error messages.
std::vector<Relationship> parse_relationships(const QByteArray& xml, const QString& source_part,
                                              const QString& part_label);

// The relationships of a part; none when it has no relationships part.
std::vector<Relationship> read_relationships(const ZipPackage& package, const QString& source_part);

}  // namespace lx::docx
