/*
 * Works out output folders and picker start folders, mostly by cutting and joining path text.
 * Parents and common paths are found after setting the drive or share aside, so a cut can never
 * eat into it. For several items the default output folder comes from each item's parent, then the
 * common path of those parents, with the folder name joined on. Nothing is created on disk.
 */
#include "tasks/output_folders.h"

#include <QDir>
#include <QFileInfo>

#include "common/text.h"
#include "tasks/file_expansion.h"

namespace lx {

namespace {

// In POSIX style a backslash is an ordinary character of a name, so it must not split the path.
bool is_sep(QChar c, PathStyle style) {
    return c == u'/' || (style == PathStyle::Windows && c == u'\\');
}

QChar sep_of(PathStyle style) {
    return style == PathStyle::Windows ? u'\\' : u'/';
}

// The two parts are cut from the same text, so drive + rest always gives the original path back.
struct DriveSplit {
    QString drive;  // "C:" or "\\server\share"; always empty in POSIX style
    QString rest;
};

// Splits off a drive letter or a UNC share ("\\server\share", also "\\?\UNC\server\share").
DriveSplit split_drive(const QString& p, PathStyle style) {
    if (style == PathStyle::Posix || p.size() < 2) return {QString(), p};
    QString norm = p;
    // One character replaces one, so positions found in norm are also valid in p, which keeps its
    // own slashes in the result.
    norm.replace(u'/', u'\\');
    if (norm.startsWith(QLatin1String("\\\\"))) {
        const qsizetype start =
            norm.left(8).compare(QLatin1String("\\\\?\\UNC\\"), Qt::CaseInsensitive) == 0 ? 8 : 2;
        // The first separator found ends the server name and the next ends the share:
        // "\\server\share\a" has them at 8 and 14, giving "\\server\share" and "\a". With no
        // separator after the server, the whole text is the drive.
        const qsizetype index = norm.indexOf(u'\\', start);
        if (index < 0) return {p, QString()};
        qsizetype index2 = norm.indexOf(u'\\', index + 1);
        if (index2 < 0) index2 = p.size();
        return {p.left(index2), p.mid(index2)};
    }
    if (norm[1] == u':') return {p.left(2), p.mid(2)};
    return {QString(), p};
}

// Lexical clean-up of a path text in the given style, as for a path already known to exist.
QString normalise_text(const QString& path, PathStyle style) {
    if (style == PathStyle::Posix) return QDir::cleanPath(path);
    QString p = path;
    // Off Windows, cleanPath does not take a backslash for a separator, so the text goes through
    // it with forward slashes.
    p.replace(u'\\', u'/');
    return QDir::cleanPath(p).replace(u'/', u'\\');
}

// Components of a path, without empty ones and ".".
QStringList components(const QString& rest, PathStyle style) {
    QStringList out;
    for (const QString& c : rest.split(sep_of(style))) {
        if (!c.isEmpty() && c != QLatin1String(".")) out.append(c);
    }
    return out;
}

}  // namespace

QString parent_path(const QString& path, PathStyle style) {
    const DriveSplit ds = split_drive(path, style);
    qsizetype i = ds.rest.size();
    while (i > 0 && !is_sep(ds.rest[i - 1], style)) --i;
    QString head = ds.rest.left(i);
    // Drop trailing separators, unless the head is nothing but separators (the root).
    qsizetype e = head.size();
    while (e > 0 && is_sep(head[e - 1], style)) --e;
    // "/a/b.pdf" leaves "/a/", cut to "/a"; "/b.pdf" leaves "/", which has to stay or the root
    // would become an empty, relative path.
    if (e > 0) head.truncate(e);
    return ds.drive + head;
}

QString join_path(const QString& base, const QString& name, PathStyle style) {
    if (style == PathStyle::Posix) {
        if (base.isEmpty() || base.endsWith(u'/')) return base + name;
        return base + u'/' + name;
    }
    const DriveSplit ds = split_drive(base, style);
    QString rest = ds.rest;
    if (!rest.isEmpty() && !is_sep(rest.back(), style)) rest += u'\\';
    rest += name;
    // A UNC share needs a separator before the name; a bare "C:" stays drive-relative.
    if (!ds.drive.isEmpty() && !ds.drive.endsWith(u':') && !is_sep(rest.front(), style)) {
        return ds.drive + u'\\' + rest;
    }
    return ds.drive + rest;
}

std::optional<QString> common_path(const QStringList& paths, PathStyle style) {
    if (paths.isEmpty()) return std::nullopt;
    const bool windows = style == PathStyle::Windows;
    const QChar sep = sep_of(style);
    // Needed because the absolute test and the component split below look for one separator only.
    auto unify = [windows](QString p) { return windows ? p.replace(u'/', u'\\') : p; };

    const DriveSplit first = split_drive(unify(paths.front()), style);
    const bool absolute = first.rest.startsWith(sep);
    QStringList common = components(first.rest, style);
    const Qt::CaseSensitivity cs = windows ? Qt::CaseInsensitive : Qt::CaseSensitive;

    for (const QString& p : paths) {
        const DriveSplit ds = split_drive(unify(p), style);
        if (ds.rest.startsWith(sep) != absolute) return std::nullopt;
        if (ds.drive.compare(first.drive, cs) != 0) return std::nullopt;
        const QStringList parts = components(ds.rest, style);
        // Whole components are compared, so "/a/bc" and "/a/bd" share "/a" and not "/a/b". The
        // common list only ever shrinks, and keeps the first path's spelling.
        qsizetype n = 0;
        while (n < common.size() && n < parts.size() && common[n].compare(parts[n], cs) == 0) ++n;
        common = common.mid(0, n);
    }
    // With no shared component, absolute paths still give the root, while relative ones give an
    // empty text, which is a value and not nullopt.
    QString prefix = first.drive;
    if (absolute) prefix += sep;
    return prefix + common.join(sep);
}

QString common_parent_dir(const QStringList& items, PathStyle style) {
    if (items.isEmpty()) return QDir::toNativeSeparators(QDir::currentPath());
    QStringList parents;
    parents.reserve(items.size());
    for (const QString& item : items) {
        if (QFileInfo(item).isDir()) {
            // Cleaning drops a trailing separator first: "/a/b/" would otherwise yield "/a/b", the
            // folder itself, instead of "/a".
            parents.append(parent_path(normalise_text(item, style), style));
        } else {
            parents.append(parent_path(item, style));
        }
    }
    return common_path(parents, style).value_or(parents.front());
}

QString default_output_folder_for(const QStringList& items, const QString& folder_name,
                                  PathStyle style) {
    if (items.isEmpty()) return QString();
    const QString base =
        items.size() == 1 ? parent_path(items.front(), style) : common_parent_dir(items, style);
    return join_path(base, folder_name, style);
}

std::optional<QString> folder_from_drop(const QStringList& paths) {
    // An empty text would resolve to the current folder, which nobody dropped.
    if (paths.isEmpty() || paths.front().isEmpty()) return std::nullopt;
    QString path = absolute_normalised_path(paths.front());
    // The folder test comes after this step, so it covers both a dropped folder and a dropped
    // file's parent.
    if (QFileInfo(path).isFile()) path = parent_path(path);
    if (!QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

QString picker_start_for_entry(const QString& entry_text) {
    const QString text = trim_ws(entry_text);
    if (!text.isEmpty()) {
        // Climbs from the absolute path to the first folder that exists: if only "/home/u" exists,
        // "/home/u/new/out" takes two steps. The root is its own parent, which ends the climb, and
        // the guard bounds it in any case.
        QFileInfo info(QDir(text).absolutePath());
        for (int guard = 0; guard < 256; ++guard) {
            if (info.isDir()) return QDir::toNativeSeparators(info.absoluteFilePath());
            const QString parent = info.absolutePath();
            if (parent == info.absoluteFilePath()) break;  // the root
            info = QFileInfo(parent);
        }
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

QString picker_start_for_list(const QStringList& items, PathStyle style) {
    return items.isEmpty() ? QString() : parent_path(items.last(), style);
}

}  // namespace lx
