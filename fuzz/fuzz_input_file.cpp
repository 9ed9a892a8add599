#include "fuzz_input_file.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace lx::fuzz {

QString write_input_file(const char* suffix, const uint8_t* data, size_t size) {
    const QString folder =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path = QStringLiteral("%1/lx-fuzz-%2%3")
                             .arg(folder, QString::number(getpid()), QLatin1String(suffix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::abort();  // the harness itself is broken, not the code under test
    }
    return path;
}

}  // namespace lx::fuzz
