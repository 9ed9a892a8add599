#include "common/scratch_dir.h"

#include <QDir>

#include "common/errors.h"
#include "common/temp_folder.h"

namespace lx {

ScratchDir::ScratchDir(const QString& prefix)
    : dir_(system_temp_folder() + QLatin1Char('/') + prefix + QStringLiteral("_XXXXXX")) {
    if (!dir_.isValid()) {
        throw Error(QStringLiteral("无法创建临时目录：%1").arg(dir_.errorString()));
    }
}

}  // namespace lx
