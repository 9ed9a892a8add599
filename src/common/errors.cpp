#include "common/errors.h"

namespace lx {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

QString Error::message() const {
    return QString::fromUtf8(what());
}

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace lx
