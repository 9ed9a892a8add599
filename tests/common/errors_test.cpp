#include "common/errors.h"
#include "common/os_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

using namespace lx;

TEST(Errors, EveryExceptionReadsAsAUserMessage) {
    EXPECT_EQ(error_text(Error(QStringLiteral("无法读取文件：a.pdf"))),
              QStringLiteral("无法读取文件：a.pdf"));
    // Running out of memory fails one file with words a user understands.
    EXPECT_EQ(error_text(std::bad_alloc()), QStringLiteral("内存不足"));
    EXPECT_EQ(error_text(std::runtime_error("libzip: 文件损坏")),
              QStringLiteral("libzip: 文件损坏"));
}

// The system's reasons reach a user in Chinese, from the number or from the system's own text
// a library passed on; an unknown one keeps the system's text in brackets.
TEST(Errors, SystemReasonsReadInChinese) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "没有权限"},     {EROFS, "文件系统只读"},
        {ENOSPC, "磁盘空间不足"}, {ENOTDIR, "路径中有一项是文件，不是文件夹"},
        {ENOENT, "路径不存在"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(os_error_text(number), QString::fromUtf8(text)) << number;
        EXPECT_EQ(os_error_text(QString::fromLocal8Bit(std::strerror(number))),
                  QString::fromUtf8(text))
            << number;
    }
    EXPECT_EQ(os_error_text(QStringLiteral("Something odd")),
              QStringLiteral("系统错误（Something odd）"));
}
