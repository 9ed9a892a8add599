#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "cli/cli_options.h"

// Splitting one batch between machines: every file in exactly one part, the same part on every
// machine and in every run, whatever the order of the arguments or of the file system.
namespace lx::cli {

// What decides a file's part: its output's name relative to the output folder, without the
// extension — "一月/报告" for 年报/一月/报告.docx found by adding 年报 with --keep-folders,
// "报告" without (all outputs then share one folder). Sources that would take the same output
// name (报告.pdf and 报告.docx) so fall into one part and are numbered there in the order one
// unsharded run would number them.
QString shard_key(const QString& item, const QHash<QString, QString>& subfolders,
                  bool keep_folders);

// The part (0 .. count-1) of a key: a hash of its UTF-8 bytes, independent of the platform.
int shard_of_key(const QString& key, int count);

// The items of the shard, in their order.
QStringList select_shard(const QStringList& items, const QHash<QString, QString>& subfolders,
                         bool keep_folders, Shard shard);

}  // namespace lx::cli
