#pragma once

#include <QString>

namespace lx {

// What a system error number means, in Chinese, for a user: "没有权限", "磁盘空间不足" … An
// error without a Chinese text of ours gives "系统错误（{the system's own text}）".
QString os_error_text(int error_number);

// The same for a system text a library passed on without its number (QFile::errorString()
// for a failed open, read or write is the system's own text): the Chinese text of the number
// whose system text it is, or the text in "系统错误（…）" when no number of ours has it.
QString os_error_text(const QString& system_text);

}  // namespace lx
