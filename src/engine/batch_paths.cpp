/*
 * Turns the paths a user added into the list of files to convert, with notes and a count for what
 * was left out. The walk comes first and collects the files, their subfolders, the folders passed
 * over and the undecodable names. Files inside this batch's own output folder are then taken out
 * of that result. The notes come in a fixed order: this output folder, other output folders,
 * undecodable names.
 */
#include "engine/batch_paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "common/text.h"
#include "tasks/file_expansion.h"

namespace lx {

namespace {

// Without subfolders, one walk over all the paths is enough. With it, each path is walked alone,
// because a file's subfolder is relative to the given path it was found under.
QStringList expand(BatchKind kind, const QStringList& paths, QStringList* undecodable,
                   QHash<QString, QString>* subfolders, QList<PassedOverFolder>* passed_over) {
    const QStringList& exts = kind_info(kind).extensions;
    if (subfolders == nullptr) return iter_files_from_paths(paths, exts, undecodable, passed_over);
    QStringList found;
    for (const QString& path : paths) {
        const QStringList files = iter_files_from_paths({path}, exts, undecodable, passed_over);
        const bool folder = QFileInfo(path).isDir();
        const QDir root(absolute_normalised_path(path));
        for (const QString& file : append_new_paths(found, files)) {
            if (!folder) continue;
            // With 报告 as root, 报告/一月/a.docx gives "一月" and gets an entry, while 报告/a.docx gives
            // "." and gets none.
            const QString relative = root.relativeFilePath(QFileInfo(file).path());
            // "..hidden" is a subfolder; only ".." itself (or "../…") would leave the folder.
            const bool outside =
                relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"));
            if (relative != QLatin1String(".") && !outside) {
                subfolders->insert(file, QDir::toNativeSeparators(relative));
            }
        }
    }
    return found;
}

}  // namespace

ExpandedPaths expand_batch_paths(BatchKind kind, const QStringList& paths, bool keep_folders,
                                 const QString& out_dir) {
    ExpandedPaths e;
    QStringList undecodable;
    QList<PassedOverFolder> passed_over;
    e.items =
        expand(kind, paths, &undecodable, keep_folders ? &e.subfolders : nullptr, &passed_over);
    // This batch's own output folder, whatever its name, when a walk met it: an earlier run's
    // outputs there are no inputs.
    if (!out_dir.isEmpty()) {
        const QString top = QDir::fromNativeSeparators(absolute_normalised_path(out_dir));
        QStringList given;
        // Normalised so that they can be compared with the items: a file the user added by itself
        // stays even when it lies in the output folder.
        for (const QString& path : paths) given << absolute_normalised_path(path);
        int inside = 0;
        e.items.erase(std::remove_if(e.items.begin(), e.items.end(),
                                     [&](const QString& item) {
                                         // The slash after top keeps sibling folders apart: for
                                         // /data/out, /data/out/a.txt is dropped but
                                         // /data/out2/a.txt is not.
                                         const bool drop =
                                             !given.contains(item) &&
                                             QDir::fromNativeSeparators(item).startsWith(
                                                 top + QLatin1Char('/'));
                                         if (drop) {
                                             // Keeps the map in step with items; removing a key
                                             // that is not there does nothing.
                                             e.subfolders.remove(item);
                                             ++inside;
                                         }
                                         return drop;
                                     }),
                      e.items.end());
        if (inside > 0) {
            // Both values go in through one arg call, so a folder name that contains "%2" is not
            // itself filled in.
            e.notes << QStringLiteral("[跳过] %1 是本次的输出目录，其中 %2 个文件不转换")
                           .arg(escape_controls(QDir::toNativeSeparators(top)),
                                QString::number(inside));
            e.skipped += inside;
        }
    }
    for (const PassedOverFolder& folder : passed_over) {
        e.notes << QStringLiteral("[跳过] %1 是本程序的输出目录，其中 %2 个文件不转换")
                       .arg(escape_controls(folder.path), QString::number(folder.files));
        e.skipped += folder.files;
    }
    for (const QString& path : undecodable) {
        // A trailing separator marks a folder; it is cut off for the note. Such a folder adds one
        // to skipped, whatever it holds.
        const bool folder = path.endsWith(QDir::separator());
        e.notes << (folder ? QStringLiteral(
                                 "[跳过] %1 文件夹名不是有效的 UTF-8 编码，其中的文件无法打开")
                           : QStringLiteral("[跳过] %1 文件名不是有效的 UTF-8 编码，无法打开"))
                       .arg(escape_controls(folder ? path.chopped(1) : path));
        ++e.skipped;
    }
    return e;
}

}  // namespace lx
