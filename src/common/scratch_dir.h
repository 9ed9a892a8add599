#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace lx {

// A new, uniquely named folder in the system temporary folder, removed with its
// contents when the object goes out of scope, whatever happened in between. Its name,
// "{prefix}_{pid}_XXXXXX", carries the owner's process id, so that folders of a process that
// ended without removing them can be told from those of a running one.
class ScratchDir {
public:
    explicit ScratchDir(const QString& prefix = QStringLiteral("lx"));
    QString path() const { return dir_->path(); }
    QString file_path(const QString& name) const { return dir_->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Removes the scratch folders ("lx" names as above) left in the temporary folder by processes
// that no longer run (killed, or ended at once on a second interrupt). Called at start-up.
void remove_stale_scratch_dirs();

// Removes this process's own scratch folders and the output files it was writing
// (remove_own_temp_files), for an exit that runs no destructors. Only while
// nothing works in them any more (children killed, the process about to end). From then on no
// scratch folder can be made (a ScratchDir throws), so a worker still running cannot leave a
// new one behind.
void remove_own_scratch_dirs();

}  // namespace lx
