// Resuming: the names planned for a batch's outputs are those a run into an empty folder
// writes, numbered names and kept subfolders included, so a second run with skip_done skips
// exactly the files the first converted.
#include "engine/done_outputs.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/batch_paths.h"
#include "engine/batch_request.h"
#include "engine/batch_test_support.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

namespace lx::test {
namespace {

TEST(DoneOutputs, PlannedNamesAreThoseARunWrites) {
    QTemporaryDir tmp;
    const QString in = tmp.filePath(QStringLiteral("in"));
    const auto copy = [&](const QString& from, const QString& to) {
        QDir().mkpath(QFileInfo(in + "/" + to).absolutePath());
        ASSERT_TRUE(QFile::copy(data_path(from), in + "/" + to)) << to.toStdString();
    };
    // 报告 four times: a TXT (kept as it is: no name), a DOCX, a PDF, and a DOCX in a subfolder.
    write_file(in + QStringLiteral("/报告.txt"), "x\n");
    copy(QStringLiteral("docx/paragraphs.docx"), QStringLiteral("报告.docx"));
    copy(QStringLiteral("pdf/three_pages.pdf"), QStringLiteral("报告.pdf"));
    copy(QStringLiteral("docx/rich.docx"), QStringLiteral("一月/报告.docx"));
    copy(QStringLiteral("docx/tables.docx"), QStringLiteral("一月/表格.docx"));
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "subfolders kept" : "one folder");
        ExpandedPaths found = expand_batch_paths(BatchKind::Documents, {in}, keep);
        BatchRequest request;
        request.items = found.items;
        request.keep_folders = keep;
        request.subfolders = found.subfolders;
        request.out_dir = tmp.filePath(keep ? QStringLiteral("kept") : QStringLiteral("flat"));
        request.target = Target::Txt;
        request.tools = discover_tools();
        PlannedBatch planned = plan_batch(request);
        ASSERT_TRUE(planned.plan) << planned.refusal.toStdString();
        const QStringList expected = planned_outputs(*planned.plan);
        BatchRecorder first;
        first.run(*planned.plan);
        ASSERT_EQ(first.files().size(), static_cast<size_t>(expected.size()));
        for (const FileResult& file : first.files()) {
            SCOPED_TRACE(file.source.toStdString());
            EXPECT_EQ(file.output, expected[file.index]);
        }
        EXPECT_TRUE(expected.contains(
            QDir::toNativeSeparators(request.out_dir + (keep ? QStringLiteral("/报告(1).txt")
                                                             : QStringLiteral("/报告(2).txt")))));

        // Run again with skip_done: each file written is skipped for its output, in order, and
        // the TXT goes its usual way.
        request.skip_done = true;
        PlannedBatch again = plan_batch(request);
        ASSERT_TRUE(again.plan);
        EXPECT_EQ(again.plan->items, QStringList{in + QStringLiteral("/报告.txt")});
        EXPECT_EQ(again.plan->sources.size(), 1);
        EXPECT_EQ(again.plan->refused_paths, 4);
        ASSERT_EQ(again.plan->done_items.size(), 4);
        EXPECT_EQ(again.plan->notes.first(), QStringLiteral("[跳过] 报告.docx 已有输出 报告.txt"));
        BatchRecorder second;
        second.run(*again.plan);
        EXPECT_EQ(second.result().done, 0);
        EXPECT_EQ(second.result().skipped, 5);
    }
}

}  // namespace
}  // namespace lx::test
