#pragma once

#include <QString>
#include <optional>

namespace lx {

// File system steps that never replace an entry someone else made. Each either takes a name
// that was free at that instant or reports it taken; another process racing for the same name
// gets the other answer.

// Moves the file `from` to `to` unless `to` exists (a file, a folder or a dangling link):
// returns false then and leaves both as they are. Both paths are in one folder (one file
// system). Throws lx::Error for any other failure.
bool move_without_replacing(const QString& from, const QString& to);

// Creates the folder `path` (its parent must exist); false when the name is taken. Throws
// lx::Error for any other failure.
bool create_folder_exclusively(const QString& path);

// Creates an empty file with a new short name in `folder` (".lx-XXXXXX.tmp") and returns its
// path. The short name keeps a long output name from exceeding the name limit when a suffix is
// added. Throws lx::Error naming `label` (the output it will become) when it cannot.
// The file is remembered as ours until forget_temp_file() is called for it.
QString create_temp_file_in(const QString& folder, const QString& label);

// The temporary file became an output or was removed: no longer ours to clean up.
void forget_temp_file(const QString& path);

// Whether a temporary file of create_temp_file_in is still held by the run that made it, in
// this process or another, on this machine or (where the file system shares locks: NFS,
// Lustre mounted with flock, CephFS) another. Nothing when the file system keeps no locks.
std::optional<bool> temp_file_in_use(const QString& path);

// Removes the temporary files still being written, for an exit that runs no destructors
// (a second interrupt, the window closed during a batch). From then on none can be created.
void remove_own_temp_files();

// A message about writing `temp_path` as the user sees it: every mention of the temporary
// file reads as `shown_path`, the output it becomes.
QString message_naming_output(const QString& message, const QString& temp_path,
                              const QString& shown_path);

// The message of a failure, with the system's words: errno's text on Linux, the Windows text
// for its error codes.
QString system_error_text(int code);

}  // namespace lx
