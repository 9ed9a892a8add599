/*
 * Runs a batch job synchronously, turns its signals into a flat list and compares that list with
 * one built by hand. The recorder clears the last run's record, connects its handlers, then runs
 * the job, so the getters describe the latest run only. Tests build the expected list from
 * file_frame(), with log_line() and ocr_pages() as route lines, and hand it with the recorder to
 * expect_messages(). A stop prefix, once set, stays in force for later runs.
 */
#include "engine/batch_test_support.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

#include "engine/batch_job.h"
#include "support/test_support.h"

namespace lx::test {

BatchResult BatchRecorder::run(const BatchRequest& request) {
    PlannedBatch planned = plan_batch(request);
    EXPECT_TRUE(planned.plan.has_value()) << planned.refusal.toStdString();
    // EXPECT lets the function go on, so a refused plan has to return here before it is
    // dereferenced. The previous run's record is then left as it was.
    if (!planned.plan) return {};
    return run(*planned.plan);
}

BatchResult BatchRecorder::run(const BatchPlan& plan) {
    signals_.clear();
    files_.clear();
    finished_count_ = 0;
    BatchJob job(plan);
    QElapsedTimer since_stop;
    stop_to_finish_ms_ = -1;
    BatchResult& result = result_;
    result = {};
    // Each handler runs inside the emit, so the record keeps the sending order and a stop asked
    // from a status is set before the job continues.
    const auto direct = Qt::DirectConnection;
    QObject::connect(
        &job, &BatchJob::logLine, &job,
        [this](const QString& line) {
            signals_.push_back({"log", line, std::nullopt});
        },
        direct);
    QObject::connect(
        &job, &BatchJob::statusChanged, &job,
        [this, &job, &since_stop](const QString& text, std::optional<double> progress) {
            signals_.push_back({"status", text, progress});
            // Every text starts with an empty prefix, so that case is left to the request before
            // run(). The stop_requested() test keeps later matching statuses from restarting the
            // clock.
            if (stop_prefix_ && !stop_prefix_->isEmpty() && text.startsWith(*stop_prefix_) &&
                !job.stop_requested()) {
                since_stop.start();
                job.request_stop();
            }
        },
        direct);
    QObject::connect(
        &job, &BatchJob::progressChanged, &job,
        [this](double percent) {
            signals_.push_back({"progress", QString(), percent});
        },
        direct);
    QObject::connect(
        &job, &BatchJob::fileFinished, &job,
        [this](const FileResult& r) {
            // Sent beside its own line, except an image of a merged PDF (after the merged line).
            const bool after_its_line = !signals_.empty() && signals_.back().kind == "log" &&
                                        signals_.back().text == file_result_line(r);
            const bool merged = r.kind == SourceKind::Image && r.note.isEmpty() &&
                                r.output.contains(QStringLiteral("图片OCR合并"));
            EXPECT_TRUE(after_its_line || merged || r.outcome == FileOutcome::Failed)
                << file_result_line(r).toStdString();
            files_.push_back(r);
        },
        direct);
    QObject::connect(
        &job, &BatchJob::finished, &job,
        [this, &result, &since_stop](const BatchResult& r) {
            // The clock is valid only after a stop at a status; a stop asked before the start
            // leaves -1.
            if (since_stop.isValid()) stop_to_finish_ms_ = since_stop.elapsed();
            ++finished_count_;
            result = r;
        },
        direct);
    if (stop_prefix_ && stop_prefix_->isEmpty()) job.request_stop();
    job.run();
    EXPECT_FALSE(job.is_running());
    return result;
}

Expected log_line(const QString& text, bool prefix) {
    return {"log", text, std::nullopt, prefix};
}

Expected ocr_pages(int count) {
    // The count travels in the number field; file_frame() casts it back to an int.
    return {"ocr_pages", QString(), count};
}

std::vector<Expected> file_frame(int i, int total, const QString& name,
                                 const std::vector<Expected>& route_lines) {
    std::vector<Expected> out;
    // Progress counts the files already finished: file 2 of 4 opens at 25 and closes at 50.
    out.push_back({"status", QStringLiteral("处理 %1/%2: %3").arg(i).arg(total).arg(name),
                   (i - 1) * 100.0 / total});
    for (const Expected& line : route_lines) {
        if (line.kind != "ocr_pages") {
            out.push_back(line);
            continue;
        }
        const int count = static_cast<int>(*line.number);
        for (int k = 1; k <= count; ++k) {
            // Pages split the file's own share: for file 2 of 4 with 2 pages, page 1 reports 25
            // and page 2 reports 37.5.
            out.push_back({"status",
                           QStringLiteral("处理 %1/%2: %3（OCR 第 %4/%5 页）")
                               .arg(i)
                               .arg(total)
                               .arg(name)
                               .arg(k)
                               .arg(count),
                           (i - 1 + (k - 1.0) / count) * 100.0 / total});
        }
    }
    out.push_back({"progress", QString(), i * 100.0 / total});
    return out;
}

void expect_messages(const BatchRecorder& rec, const QStringList& header,
                     const std::vector<Expected>& want, const BatchResult& want_result) {
    const BatchResult& result = rec.result();
    std::vector<Expected> all;
    for (const QString& line : header) all.push_back(log_line(line));
    all.insert(all.end(), want.begin(), want.end());
    const std::vector<Recorded> got = rec.take_all();
    // Stops here on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const Recorded& m = got[i];
        const Expected& e = all[i];
        SCOPED_TRACE(QStringLiteral("signal %1: %2 %3").arg(i).arg(e.kind, e.text).toStdString());
        EXPECT_EQ(m.kind, e.kind);
        if (e.prefix) {
            EXPECT_TRUE(m.text.startsWith(e.text)) << m.text.toStdString();
            // The line must go on after the prefix; the prefix alone fails.
            EXPECT_GT(m.text.size(), e.text.size());
        } else {
            EXPECT_EQ(m.text, e.text);
        }
        ASSERT_EQ(m.number.has_value(), e.number.has_value());
        if (e.number) {
            // The fractions come from divisions such as 100/3, so they are compared with a
            // tolerance.
            EXPECT_NEAR(*m.number, *e.number, 1e-9);
        }
    }
    EXPECT_EQ(rec.finished_count(), 1);
    EXPECT_EQ(result.done, want_result.done);
    EXPECT_EQ(result.skipped, want_result.skipped);
    EXPECT_EQ(result.failed, want_result.failed);
    EXPECT_EQ(result.stopped, want_result.stopped);
    EXPECT_EQ(result.cut, want_result.cut);
}

}  // namespace lx::test
