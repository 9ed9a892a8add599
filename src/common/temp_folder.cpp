#include "common/temp_folder.h"

#include <QDir>

namespace lx {

QString system_temp_folder() {
    const QString qt = QDir::tempPath();
    if (!qt.isEmpty()) return qt;
#ifdef Q_OS_WIN
    const QString windows = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows"));
    return QDir::fromNativeSeparators(windows) + QStringLiteral("/Temp");
#else
    return QStringLiteral("/tmp");
#endif
}

}  // namespace lx
