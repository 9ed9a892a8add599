#include "common/scratch_dir.h"

#include <QDir>

#include "common/errors.h"

namespace lx {

ScratchDir::ScratchDir(const QString& prefix)
    : dir_(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("_XXXXXX")) {
    if (!dir_.isValid()) {
        throw Error(QStringLiteral("无法创建临时目录：%1").arg(dir_.errorString()));
    }
}

}  // namespace lx
