#include "formats/docx/part_names.h"

#include <QStringList>

namespace lx::docx {

QString resolve_part_target(const QString& source_part, const QString& target) {
    QString t = target;
    t.replace(u'\\', u'/');  // some producers write Windows separators
    const qsizetype fragment = t.indexOf(u'#');
    if (fragment >= 0) t.truncate(fragment);

    QString joined;
    if (t.startsWith(u'/')) {
        joined = t;
    } else {
        const qsizetype slash = source_part.lastIndexOf(u'/');
        joined = source_part.left(slash + 1) + t;
    }
    QStringList segments;
    for (const QString& s : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (s == QStringLiteral(".")) continue;
        if (s == QStringLiteral("..")) {
            if (!segments.isEmpty()) segments.removeLast();
            continue;
        }
        segments.append(s);
    }
    return u'/' + segments.join(u'/');
}

QString relationships_part_of(const QString& part_name) {
    const qsizetype slash = part_name.lastIndexOf(u'/');
    return part_name.left(slash + 1) + QStringLiteral("_rels/") + part_name.mid(slash + 1) +
           QStringLiteral(".rels");
}

QString safe_extension(const QString& part_name) {
    QString name = part_name;
    name.replace(u'\\', u'/');
    const QString last = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot < 0) return {};
    QString ext;
    for (QChar c : last.mid(dot + 1)) {
        if (c.isLetterOrNumber()) ext.append(c);
    }
    return ext.isEmpty() ? QString() : u'.' + ext;
}

}  // namespace lx::docx
