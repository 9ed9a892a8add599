#pragma once

#include <QString>
#include <stdexcept>

namespace lx {

// A failure that carries a message meant for the user. what() is UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const;
};

// The user-facing text of any exception: Error's own message, "内存不足" for std::bad_alloc,
// otherwise what() read as UTF-8.
QString error_text(const std::exception& e);

}  // namespace lx
