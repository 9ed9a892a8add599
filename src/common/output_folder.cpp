#include "common/output_folder.h"

#include <QDir>
#include <QFileInfo>

#include "common/errors.h"

namespace lx {

void make_parent_folder(const QString& path) {
    const QString folder = QFileInfo(path).path();
    if (folder.isEmpty() || folder == QStringLiteral(".")) return;
    if (!QDir().mkpath(folder)) {
        throw Error(QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    }
}

}  // namespace lx
