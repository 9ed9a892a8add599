#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include "ocr/ocr_engine.h"
#include "ppocr/ppocr_test_tools.h"
#include "support/test_support.h"

namespace lx {
namespace {

QString data(const QString& name) {
    return QStringLiteral(LX_TEST_DATA_DIR "/ppocr/") + name;
}

ToolPaths paddle_tools() {
    ToolPaths t;
    t.ppocr_models = test::ppocr_models_dir();
    return t;
}

TEST(PpocrDev, ReadsFile) {
    const QString file = qEnvironmentVariable("LX_PPOCR_FILE");
    if (file.isEmpty()) GTEST_SKIP();
    const ToolPaths tools = paddle_tools();
    ASSERT_TRUE(tools.ppocr_models);
    QElapsedTimer t;
    t.start();
    const QString text = paddle_read_file(tools, file, 0, nullptr, nullptr);
    const qint64 ms = t.elapsed();
    std::printf("%s\n--- %lld ms\n", qPrintable(text), static_cast<long long>(ms));
    const QString ref = qEnvironmentVariable("LX_PPOCR_REF");
    if (!ref.isEmpty()) {
        std::printf("accuracy %.4f\n", test::char_accuracy(test::read_text(ref), text));
    }
}

}  // namespace
}  // namespace lx
