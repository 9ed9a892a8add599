#pragma once

#include <QString>

namespace lx {

inline const QString APP_TITLE = QStringLiteral("岚序文档格式互转工具   https://lanxu.example.com");

}  // namespace lx
