#include "engine/batch_plan.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include "common/process.h"
#include "engine/batch_request.h"
#include "engine/output_folder.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;

// Three outcomes are kept apart. Empty, blank and "0" entries mean the default of 200; text that
// is no number, "nan" included, gives nullopt; anything else is cut, not rounded, to an integer,
// so "300.7" gives 300. A negative entry such as "-50" comes through as it is, which lets
// plan_batch refuse it and quote the number.
TEST(BatchPlanDpi, EntryAsANumber) {
    struct Case {
        const char* text;
        std::optional<int> dpi;
    };
    const Case cases[] = {{"200", 200},  {"300.7", 300},       {"0", 200}, {"", 200},
                          {"  ", 200},   {"-50", -50},         {"72", 72}, {"abc", std::nullopt},
                          {"1e3", 1000}, {"nan", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_dpi(QString::fromUtf8(c.text)), c.dpi);
    }
}

// One rule for every DPI entry: what cannot be used as it stands becomes the nearest usable
// value, with one [WARN] saying which; the start is never refused for it.
TEST(BatchPlanDpi, TheNearestUsableValueWithOneWarning) {
    const struct {
        const char* text;
        int dpi;
        const char* warning;
    } cases[] = {
        {"300", 300, ""},
        {"", 200, ""},
        {"72", 72, ""},
        {"1200", 1200, ""},
        {"50", 72, "[WARN] DPI 应在 72 到 1200 之间（当前为 50），按 72 处理"},
        {"-5", 72, "[WARN] DPI 应在 72 到 1200 之间（当前为 -5），按 72 处理"},
        {"4000", 1200, "[WARN] DPI 应在 72 到 1200 之间（当前为 4000），按 1200 处理"},
        {"abc", 200, "[WARN] DPI 不是数字（abc），按 200 处理"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DpiChoice choice = choose_dpi(QString::fromUtf8(c.text));
        EXPECT_EQ(choice.dpi, c.dpi);
        EXPECT_EQ(choice.warning.value_or(QString()), QString::fromUtf8(c.warning));
    }
}

namespace {

class BatchPlans : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so no test plans with an empty
    // Tesseract path.
    void SetUp() override {
        tools = discover_tools();
        ASSERT_TRUE(tools.tesseract.has_value()) << "the tests need the real Tesseract";
        pdf = tmp.filePath("a.pdf");
        txt = tmp.filePath("a.txt");
        lx::test::write_file(pdf, "%PDF-1.4");
        lx::test::write_file(txt, "x");
    }
    // Fields not set here keep BatchRequest's own defaults. The output folder is named but not
    // made, so a test can tell whether planning made it.
    BatchRequest request(BatchKind kind, const QStringList& items) const {
        BatchRequest r;
        r.kind = kind;
        r.items = items;
        r.out_dir = tmp.filePath("out");
        r.tools = tools;
        return r;
    }
    QTemporaryDir tmp;
    ToolPaths tools;
    QString pdf, txt;
};

}  // namespace

// Each setting is decided once: the language normalised, the DPI a number, the jobs resolved,
// options that do not apply to the kind or target dropped, and the folder made.
TEST_F(BatchPlans, DecidesEverySettingOnce) {
    BatchRequest r = request(BatchKind::Documents, {pdf});
    r.lang = QStringLiteral("英文");
    // The blanks are ignored and the fraction is cut, which leaves 300.
    r.dpi_text = QStringLiteral(" 300.5 ");
    r.target = Target::Docx;
    r.extract_images = true;  // only with TXT
    r.merge_pdf = true;       // only for images
    const PlannedBatch planned = plan_batch(r);
    // ASSERT rather than EXPECT, because the next line dereferences the plan.
    ASSERT_TRUE(planned.plan) << planned.refusal.toStdString();
    const BatchPlan& p = *planned.plan;
    EXPECT_EQ(p.ocr_lang, QStringLiteral("eng"));
    EXPECT_EQ(p.dpi, 300);
    // The job count may differ between machines, so the test holds it to a lower bound.
    EXPECT_GE(p.jobs, 1);
    EXPECT_FALSE(p.extract_images);
    EXPECT_FALSE(p.merge_pdf);
    EXPECT_FALSE(p.folder_error);
    EXPECT_TRUE(QDir(r.out_dir).exists());

    // The same request is planned again as images, with its earlier options still set. merge_pdf
    // now applies and survives, while the " 300.5 " still in dpi_text gives way to kDefaultDpi.
    // With no language chosen, the plan falls back to Chinese plus English.
    r.kind = BatchKind::Images;
    r.lang.reset();
    r.target = Target::Pdf;
    const PlannedBatch images = plan_batch(r);
    ASSERT_TRUE(images.plan);
    EXPECT_EQ(images.plan->ocr_lang, QStringLiteral("chi_sim+eng"));
    EXPECT_TRUE(images.plan->merge_pdf);
    EXPECT_EQ(images.plan->dpi, kDefaultDpi);
}

// What keeps a batch from starting, in the order a user meets it; a language without data
// refuses only where OCR is certain, otherwise the files that need OCR fail on their own.
TEST_F(BatchPlans, RefusesWhatCannotRun) {
    struct Case {
        const char* name;
        BatchKind kind;
        QStringList items;
        const char* out;
        const char* dpi;
        const char* lang;
        bool force_ocr;
        QString refusal;  // empty: planned
        bool missing_language_kept;
    };
    const QString missing = QStringLiteral("缺少 OCR 语言数据");
    const Case cases[] = {
        {"empty list",
         BatchKind::Documents,
         {},
         "out",
         "",
         "中文",
         false,
         QStringLiteral("请先添加文件或文件夹"),
         false},
        {"empty image list",
         BatchKind::Images,
         {},
         "out",
         "",
         "英文",
         false,
         QStringLiteral("请先添加图片或文件夹"),
         false},
        {"blank folder",
         BatchKind::Documents,
         {txt},
         " \u3000",
         "",
         "中文",
         false,
         QStringLiteral("请设置输出目录"),
         false},
        {"dpi at the bounds", BatchKind::Documents, {pdf}, "out", "1200", "中文", false, "", false},
        {"forced OCR without the language",
         BatchKind::Documents,
         {pdf},
         "out",
         "",
         "xyz",
         true,
         missing,
         false},
        {"image without the language",
         BatchKind::Images,
         {pdf},
         "out",
         "",
         "xyz",
         false,
         missing,
         false},
        {"a PDF that may not need OCR",
         BatchKind::Documents,
         {pdf},
         "out",
         "",
         "xyz",
         false,
         "",
         true},
        {"no PDF at all", BatchKind::Documents, {txt}, "out", "", "xyz", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchRequest r = request(c.kind, c.items);
        r.out_dir = QString::fromUtf8(c.out) == "out" ? tmp.filePath("out") : QString(c.out);
        r.dpi_text = QString::fromUtf8(c.dpi);
        r.lang = QString::fromUtf8(c.lang);
        r.force_ocr = c.force_ocr;
        const PlannedBatch planned = plan_batch(r);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(planned.plan) << planned.refusal.toStdString();
            EXPECT_EQ(planned.plan->missing_language.has_value(), c.missing_language_kept);
        } else {
            EXPECT_FALSE(planned.plan);
            EXPECT_TRUE(planned.refusal.startsWith(c.refusal)) << planned.refusal.toStdString();
        }
    }
}

// A folder that cannot be made is no refusal of the plan: each front end says it its own way.
TEST_F(BatchPlans, AFolderThatCannotBeMadeIsCarried) {
    BatchRequest r = request(BatchKind::Documents, {txt});
    r.out_dir = txt + QStringLiteral("/sub");
    const PlannedBatch planned = plan_batch(r);
    ASSERT_TRUE(planned.plan);
    ASSERT_TRUE(planned.plan->folder_error);
    EXPECT_FALSE(planned.plan->folder_error->isEmpty());

    // A link to nowhere is named as such.
    const QString dangling = tmp.filePath("out-link");
    ASSERT_TRUE(QFile::link(tmp.filePath("gone/away"), dangling));
    r.out_dir = dangling;
    const PlannedBatch linked = plan_batch(r);
    ASSERT_TRUE(linked.plan && linked.plan->folder_error);
    EXPECT_EQ(*linked.plan->folder_error,
              QStringLiteral("它是一个链接，指向的位置不存在：") + tmp.filePath("gone/away"));
}

#ifndef Q_OS_WIN
// A folder that is there but takes no file is found out when the batch is planned, not after
// each file's work: the plan carries the reason in Chinese, and the probe leaves nothing.
TEST_F(BatchPlans, AFolderThatCannotBeWrittenIsCarried) {
    const QString locked = tmp.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    QString want;
    if (geteuid() == 0) {
        // Root writes through any mode: a read-only file system stops it.
        const ProcessResult mount = run_process(
            QStringLiteral("mount"), {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", locked});
        if (mount.exit_code != 0) GTEST_SKIP() << "cannot mount a read-only tmpfs here";
        want = QStringLiteral("文件系统只读");
    } else {
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        want = QStringLiteral("没有权限");
    }
    BatchRequest r = request(BatchKind::Documents, {txt});
    r.out_dir = locked;
    const PlannedBatch planned = plan_batch(r);
    if (geteuid() == 0) run_process(QStringLiteral("umount"), {locked});
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(planned.plan);
    EXPECT_EQ(planned.plan->folder_error.value_or(QString()), want);
    EXPECT_EQ(output_folder_error_text(locked), QStringLiteral("无法写入输出目录：") + locked);
    EXPECT_TRUE(
        QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // A writable folder keeps nothing of the probe either.
    r.out_dir = tmp.filePath("open");
    ASSERT_TRUE(plan_batch(r).plan);
    EXPECT_TRUE(QDir(r.out_dir)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}
#endif
