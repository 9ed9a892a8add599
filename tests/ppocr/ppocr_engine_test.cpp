// PP-OCRv4 in the program, with the prepared models scripts/install-deps.sh installs: what it
// reads of LibreOffice pages degraded as scanners and phones do, in our reading order, and how a
// reading stops.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <thread>

#include "common/errors.h"
#include "common/stop_flag.h"
#include "ocr/ocr_engine.h"
#include "ocr/tesseract_runner.h"
#include "ppocr/ppocr_test_tools.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

namespace lx {
namespace {

QString page(const char* name) {
    return test::data_path(QStringLiteral("ppocr/") + name);
}

ToolPaths paddle_tools() {
    ToolPaths t;
    t.ppocr_models = test::ppocr_models_dir();
    return t;
}

class PpocrEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::ppocr_models_dir())
            << "PP-OCR models not installed: scripts/install-deps.sh --with-tests";
    }
    static QString read(const char* name) {
        return paddle_read_file(paddle_tools(), page(name), 0, nullptr, nullptr);
    }
};

// The prose of prose.txt laid out by LibreOffice, rasterised and degraded (make.sh).
TEST_F(PpocrEngine, ReadsDegradedPagesOfProse) {
    const QString prose = test::read_text(test::data_path("ppocr/prose.txt"));
    const struct {
        const char* file;
        double accuracy;
    } cases[] = {
        {"clean300.png", 0.98},
        {"jpeg40.jpg", 0.98},
        {"skew.png", 0.98},
        {"upside_down.png", 0.98},
        {"phone.jpg", 0.97},
        // Landscape after the portrait pages: the same engine, another detector input.
        {"turned90.png", 0.98},
    };
    for (const auto& c : cases) {
        const QString text = read(c.file);
        EXPECT_GE(test::char_accuracy(prose, text), c.accuracy) << c.file << "\n"
                                                                << text.toStdString();
    }
}

// Where each paragraph's opening and closing characters stand in the text read; -1 when missing.
QList<qsizetype> places_of(const QStringList& pieces, const QString& text) {
    const QString flat = test::without_space(text);
    QList<qsizetype> at;
    for (const QString& p : pieces) at.append(flat.indexOf(test::without_space(p)));
    return at;
}

TEST_F(PpocrEngine, ReadsTwoColumnsColumnByColumn) {
    QStringList pieces;
    for (const QString& p : test::read_text(test::data_path("ppocr/prose.txt")).split('\n')) {
        if (p.trimmed().isEmpty()) continue;
        pieces << p.left(8) << p.right(8);
    }
    const QString text = read("columns.png");
    const QList<qsizetype> at = places_of(pieces, text);
    for (qsizetype i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << pieces[i].toStdString() << "\n" << text.toStdString();
        if (i > 0) {
            EXPECT_GT(at[i], at[i - 1]) << pieces[i].toStdString() << "\n" << text.toStdString();
        }
    }
}

TEST_F(PpocrEngine, ReadsATableRowByRow) {
    const QString text = read("table.png");
    QStringList rows;
    for (const QString& line : test::read_text(test::data_path("ppocr/table.txt")).split('\n')) {
        if (!line.trimmed().isEmpty()) rows << QString(line).remove('|');
    }
    const QList<qsizetype> at = places_of(rows, text);
    for (qsizetype i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << rows[i].toStdString() << "\n" << text.toStdString();
        if (i > 0) {
            EXPECT_GT(at[i], at[i - 1]) << rows[i].toStdString();
        }
    }
    // A row's cells share its line.
    EXPECT_TRUE(
        text.contains(QRegularExpression("财务处\\s+陈建国\\s+6821 ?3315\\s+每月五日前报账")))
        << text.toStdString();
}

TEST_F(PpocrEngine, StopEndsTheReadingInHalfASecond) {
    StopFlag stop;
    const ToolPaths tools = paddle_tools();
    // The first reading loads the models; the timed one starts with them loaded.
    read("table.png");
    auto reading = std::async(std::launch::async, [&] {
        return test::error_of(
            [&] { paddle_read_file(tools, page("clean300.png"), 0, &stop, nullptr); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    QElapsedTimer t;
    t.start();
    stop.set();
    const QString error = reading.get();
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_EQ(error, ocr_cancelled_message());
}

TEST_F(PpocrEngine, BrokenModelsFailWithTheirName) {
    QTemporaryDir dir;
    for (const char* name :
         {"det.onnx", "cls.onnx", "rec_body.onnx", "rec_head.onnx", "keys.txt"}) {
        ASSERT_TRUE(QFile::copy(*test::ppocr_models_dir() + "/" + name, dir.filePath(name)));
    }
    test::write_file(dir.filePath("rec_neck.bin"), "LXNECK1");
    ToolPaths tools;
    tools.ppocr_models = dir.path();
    EXPECT_TRUE(test::error_of([&] {
                    paddle_read_file(tools, page("table.png"), 0, nullptr, nullptr);
                }).contains("rec_neck.bin"));
}

}  // namespace
}  // namespace lx
