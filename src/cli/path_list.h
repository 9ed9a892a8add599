#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lx::cli {

// The paths of a --files-from list: one a line (a "\r" before the newline dropped), or
// separated by NUL characters; empty entries are passed over. Names are decoded as the file
// system's names are, so a list written by find(1) names the same files.
QStringList parse_path_list(const QByteArray& bytes, bool null_separated);

// Reads the list from a file, or from standard input for "-". Throws UsageError when it
// cannot be read.
QStringList read_path_list(const QString& file, bool null_separated);

}  // namespace lx::cli
