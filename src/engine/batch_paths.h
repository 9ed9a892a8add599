#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "engine/batch_kind.h"

// The files a batch is given: what the paths the user added hold, and what the walk passed over.
namespace lx {

// The files of a kind in the given paths: files as they are, folders searched recursively. With
// keep_folders, subfolders receives, for each file found inside a given folder, the folder it
// lies in relative to that one ("一月" for 报告/一月/a.docx found by adding 报告); files given as
// they are get none. `notes` are the "[跳过] …" lines for what the walk passed over: the
// program's own output folders (with the number of files in them), this batch's output folder
// `out_dir` when it is known and a walk met it (files given as they are stay), and paths whose
// names cannot be decoded (left out); `skipped` gets the number of entries named.
struct ExpandedPaths {
    QStringList items;
    QHash<QString, QString> subfolders;  // filled when asked for
    QStringList notes;
    int skipped = 0;
};
ExpandedPaths expand_batch_paths(BatchKind kind, const QStringList& paths, bool keep_folders,
                                 const QString& out_dir = {});

}  // namespace lx
