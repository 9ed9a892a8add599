#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lx {

// How path texts are read: Windows (drives, UNC shares, both slashes, letter case ignored)
// or POSIX. Everything uses the native style; the other one exists so that both can be tested
// on one machine.
enum class PathStyle { Posix, Windows };

#ifdef Q_OS_WIN
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The path without its last component, as text ("/a/b.pdf" -> "/a", "C:\\b.pdf" -> "C:\\").
QString parent_path(const QString& path, PathStyle style = kNativePathStyle);

// base joined to name with the style's separator (none added after a separator or a bare
// drive, nor to an empty base).
QString join_path(const QString& base, const QString& name, PathStyle style = kNativePathStyle);

// The longest common path of paths by whole components, spelt as in the first path; empty
// components and "." are ignored. Nothing when the paths mix absolute and relative ones, lie on
// different drives, or the list is empty.
std::optional<QString> common_path(const QStringList& paths, PathStyle style = kNativePathStyle);

// The folder that holds all items: each existing folder gives the folder containing it, any
// other item its text parent; then their common path, or the first parent when there is none.
// An empty list gives the current folder.
QString common_parent_dir(const QStringList& items, PathStyle style = kNativePathStyle);

// The default output folder named `folder_name` ("转换输出_TXT" …) beside the listed files:
// beside the one file, or in the common parent of several; empty for an empty list.
QString default_output_folder_for(const QStringList& items, const QString& folder_name,
                                  PathStyle style = kNativePathStyle);

// Where a folder picker opened from an output-folder entry starts: the entry's folder when it
// exists, else its nearest existing parent, else the home folder.
QString picker_start_for_entry(const QString& entry_text);

// Where the pickers that add to a list start: the folder of the list's last item, or empty
// (the picker's own choice) for an empty list.
QString picker_start_for_list(const QStringList& items, PathStyle style = kNativePathStyle);

// The folder chosen by a drop onto an output-folder entry: the first path, made absolute; an
// existing file gives its folder. Nothing unless the result is an existing folder.
std::optional<QString> folder_from_drop(const QStringList& paths);

}  // namespace lx
