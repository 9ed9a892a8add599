// Which recogniser a batch uses, and what the log says when it is not PaddleOCR or PaddleOCR
// fails: the choice itself, then the built command-line program with the real models, none, and
// broken ones.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli/cli_runner.h"
#include "ocr/ocr_engine.h"
#include "ppocr/ppocr_test_tools.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

namespace lx {
namespace {

// Each row gives the wanted engine, the language and whether a model directory is set, then the
// engine and warning expected. Auto takes Paddle for the chi_sim rows and goes to Tesseract for
// eng and chi_tra without a warning, while an explicit Paddle also reads eng. A warning is
// expected where Paddle would have been used but cannot be: no models, or jpn.
TEST(OcrEngineChoice, FollowsTheLanguageTheModelsAndTheUsersChoice) {
    const struct {
        OcrEngine wanted;
        const char* lang;
        bool models;
        OcrEngine engine;
        const char* warning;  // a part of it; "" for none
    } cases[] = {
        {OcrEngine::Auto, "chi_sim+eng", true, OcrEngine::Paddle, ""},
        {OcrEngine::Auto, "chi_sim", true, OcrEngine::Paddle, ""},
        {OcrEngine::Auto, "eng", true, OcrEngine::Tesseract, ""},
        {OcrEngine::Auto, "chi_tra", true, OcrEngine::Tesseract, ""},
        {OcrEngine::Auto, "chi_sim+eng", false, OcrEngine::Tesseract, "未找到 PaddleOCR 模型"},
        {OcrEngine::Paddle, "eng", true, OcrEngine::Paddle, ""},
        {OcrEngine::Paddle, "jpn", true, OcrEngine::Tesseract, "只能识别中文和英文"},
        {OcrEngine::Paddle, "chi_sim+eng", false, OcrEngine::Tesseract, "未找到 PaddleOCR 模型"},
        {OcrEngine::Tesseract, "chi_sim+eng", true, OcrEngine::Tesseract, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + ocr_engine_key(c.wanted).toStdString());
        ToolPaths tools;
        // The test makes no such directory: a path that is set is enough to count as having
        // models.
        if (c.models) tools.ppocr_models = QStringLiteral("/models");
        const OcrEngineChoice choice =
            choose_ocr_engine(c.wanted, QString::fromUtf8(c.lang), tools);
        EXPECT_EQ(choice.engine, c.engine);
        // The choice has to be recorded in the tools too. In the row Auto, eng, with models, the
        // directory was set above, yet uses_paddle must now say false.
        EXPECT_EQ(uses_paddle(tools), c.engine == OcrEngine::Paddle);
        // Only the prefix and a fragment are compared, so the rest of the message may be reworded.
        // A row without a fragment demands no warning at all.
        if (*c.warning) {
            EXPECT_TRUE(choice.warning.startsWith("[WARN] ")) << choice.warning.toStdString();
            EXPECT_TRUE(choice.warning.contains(QString::fromUtf8(c.warning)))
                << choice.warning.toStdString();
        } else {
            EXPECT_TRUE(choice.warning.isEmpty()) << choice.warning.toStdString();
        }
    }
    // Case, the longer alias and the Chinese word are all accepted. The loop checks that they
    // parse, not which engine they give.
    for (const char* text : {"auto", "Paddle", "paddleocr", "TESSERACT", "自动"}) {
        EXPECT_TRUE(parse_ocr_engine(QString::fromUtf8(text))) << text;
    }
    EXPECT_FALSE(parse_ocr_engine("onnx"));
}

// The CLI reading the table page (a quick one) into `out` with LX_PPOCR_DIR as given (absent:
// the installed models); the log and the text written.
struct Reading {
    test::CliRun run;
    // Empty when the run wrote no table.txt, as read_text gives an empty string for a file it
    // cannot open.
    QString text;
};
Reading read_table(const QTemporaryDir& out, std::optional<QString> models_dir,
                   const QStringList& more = {}) {
    ProcessOptions options;
    // std::nullopt leaves the variable alone. A value that is held, even a null QString, sets it
    // for the child process.
    if (models_dir) options.env.insert("LX_PPOCR_DIR", *models_dir);
    Reading r;
    // The extra options go in before the image path. The output takes the image's base name, so
    // table.png is read back from table.txt.
    r.run = test::run_cli(QStringList{"ocr", "--out", out.path(), "--jobs", "1"} + more +
                              QStringList{test::data_path("ppocr/table.png")},
                          options);
    r.text = test::read_text(out.filePath("table.txt"));
    return r;
}

// Looks for the part inside single lines, so a message that spans two lines is not found.
bool logged(const test::CliRun& run, const QString& part) {
    for (const QString& line : run.out_lines) {
        if (line.contains(part)) return true;
    }
    return false;
}

class OcrEngineCli : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, which is why the tests may
    // dereference ppocr_models_dir() without checking it again.
    void SetUp() override {
        ASSERT_TRUE(test::ppocr_models_dir()) << "scripts/install-deps.sh --with-tests";
    }
};

TEST_F(OcrEngineCli, ToolsSaysWhereTheModelsAre) {
    const test::CliRun found = test::run_cli({"tools"});
    // contains() on a string list compares whole lines, so the path must match to its last
    // character.
    EXPECT_TRUE(found.out_lines.contains("PaddleOCR models: " + *test::ppocr_models_dir()))
        << found.out_lines.join('\n').toStdString();
    ProcessOptions none;
    none.env.insert("LX_PPOCR_DIR", "");
    EXPECT_TRUE(test::run_cli({"tools"}, none).out_lines.contains("PaddleOCR models: NOT FOUND"));
}

TEST_F(OcrEngineCli, WithoutModelsTesseractReadsAndTheLogSaysWhy) {
    QTemporaryDir out;
    const Reading r = read_table(out, QString());
    EXPECT_EQ(r.run.exit_code, 0) << r.run.out_lines.join('\n').toStdString();
    EXPECT_TRUE(logged(r.run, "[WARN] 未找到 PaddleOCR 模型"))
        << r.run.out_lines.join('\n').toStdString();
    // Tesseract may put spaces between Chinese characters, which would break a plain search for
    // the word.
    EXPECT_TRUE(test::without_space(r.text).contains("负责人")) << r.text.toStdString();
}

TEST_F(OcrEngineCli, APagePaddleFailsOnIsReadByTesseract) {
    QTemporaryDir broken;
    for (const char* name :
         {"det.onnx", "cls.onnx", "rec_body.onnx", "rec_head.onnx", "keys.txt"}) {
        // The real models are copied so that the installed directory stays as it is. copy() does
        // not overwrite, hence the fresh directory.
        ASSERT_TRUE(QFile::copy(*test::ppocr_models_dir() + "/" + name, broken.filePath(name)));
    }
    // All six model files are present but this one holds just seven bytes, so Paddle is still
    // chosen and fails only when it reads the page. The log then has an [INFO] line for that page,
    // not the warning about missing models, and the exit code stays 0.
    test::write_file(broken.filePath("rec_neck.bin"), "LXNECK1");
    QTemporaryDir out;
    const Reading r = read_table(out, broken.path());
    EXPECT_EQ(r.run.exit_code, 0) << r.run.out_lines.join('\n').toStdString();
    EXPECT_TRUE(logged(r.run, "[INFO] table.png：PaddleOCR 识别失败"))
        << r.run.out_lines.join('\n').toStdString();
    EXPECT_TRUE(test::without_space(r.text).contains("负责人")) << r.text.toStdString();
}

TEST_F(OcrEngineCli, EngineOptionChoosesTheRecogniser) {
    // PaddleOCR puts a table's row on one line; Tesseract reads the page its own way.
    QTemporaryDir paddle, tesseract;
    const Reading p = read_table(paddle, std::nullopt, {"--engine", "paddle"});
    EXPECT_TRUE(p.text.contains("财务处\t陈建国")) << p.text.toStdString();
    const Reading t = read_table(tesseract, std::nullopt, {"--engine", "tesseract"});
    EXPECT_FALSE(t.text.contains("\t")) << t.text.toStdString();
    // Tesseract was asked for here, so using it is no fallback and needs no warning.
    EXPECT_FALSE(logged(t.run, "[WARN]"));
    EXPECT_EQ(test::run_cli({"ocr", "--engine", "onnx", "x.png"}).exit_code, 2);
}

}  // namespace
}  // namespace lx
