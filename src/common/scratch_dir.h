#pragma once

#include <QString>
#include <QTemporaryDir>

namespace lx {

// A new, uniquely named folder in the system temporary folder, removed with its
// contents when the object goes out of scope, whatever happened in between.
class ScratchDir {
public:
    explicit ScratchDir(const QString& prefix = QStringLiteral("lx"));
    QString path() const { return dir_.path(); }
    QString file_path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

}  // namespace lx
