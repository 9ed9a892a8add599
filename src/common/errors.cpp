#include "common/errors.h"

#include <new>

namespace lx {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

QString Error::message() const {
    return QString::fromUtf8(what());
}

QString error_text(const std::exception& e) {
    // Running out of memory fails the file it happened in, with words a user understands.
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return QStringLiteral("内存不足");
    return QString::fromUtf8(e.what());
}

}  // namespace lx
