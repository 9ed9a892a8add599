#include "common/os_error_text.h"

#include <cerrno>
#include <cstring>

namespace lx {

QString os_error_text(int error_number) {
    switch (error_number) {
        case EACCES:
        case EPERM:
            return QStringLiteral("没有权限");
        case EROFS:
            return QStringLiteral("文件系统只读");
        case ENOSPC:
            return QStringLiteral("磁盘空间不足");
#ifdef EDQUOT
        case EDQUOT:
            return QStringLiteral("超出磁盘配额");
#endif
        case ENOTDIR:
            return QStringLiteral("路径中有一项是文件，不是文件夹");
        case EEXIST:
            return QStringLiteral("已有同名的文件");
        case ENOENT:
            return QStringLiteral("路径不存在");
        case ENAMETOOLONG:
            return QStringLiteral("名称过长");
        case EISDIR:
            return QStringLiteral("是一个文件夹");
        case EIO:
            return QStringLiteral("读写设备出错");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("打开的文件过多");
        case ELOOP:
            return QStringLiteral("链接层数过多");
        default:
            break;
    }
    return QStringLiteral("系统错误（%1）")
        .arg(QString::fromLocal8Bit(std::strerror(error_number)));
}

QString os_error_text(const QString& system_text) {
    static const int known[] = {EACCES,       EPERM,  EROFS, ENOSPC, ENOTDIR, EEXIST, ENOENT,
                                ENAMETOOLONG, EISDIR, EIO,   EMFILE, ENFILE,  ELOOP,
#ifdef EDQUOT
                                EDQUOT
#endif
    };
    for (const int number : known) {
        if (system_text == QString::fromLocal8Bit(std::strerror(number))) {
            return os_error_text(number);
        }
    }
    return QStringLiteral("系统错误（%1）").arg(system_text);
}

}  // namespace lx
