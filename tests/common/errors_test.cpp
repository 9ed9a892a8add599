#include "common/errors.h"

#include <gtest/gtest.h>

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
