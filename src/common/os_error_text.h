#pragma once

#include <QString>

namespace lx {

// What a system error number means, in Chinese, for a user: "没有权限", "磁盘空间不足" … An
// error without a Chinese text of ours gives "系统错误（{the system's own text}）".
QString os_error_text(int error_number);

}  // namespace lx
