#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "engine/batch_plan.h"
#include "engine/batch_result.h"
#include "engine/file_result.h"

namespace lx::test {

// One signal of a batch job: kind is "log", "status" or "progress"; number is the progress
// of a "progress" signal or the one sent with a status.
struct Recorded {
    QString kind;
    QString text;
    std::optional<double> number;
};

// A signal as the test expects it. `prefix` allows error lines whose tail is a library's text.
struct Expected {
    QString kind;
    QString text;
    std::optional<double> number;
    bool prefix = false;
};

// Runs batch jobs on the calling thread and records every signal they send, through direct
// connections, in order.
class BatchRecorder {
public:
    // Plans the request (which must not be refused) and runs its job.
    BatchResult run(const BatchRequest& request);
    BatchResult run(const BatchPlan& plan);
    // The job is asked to stop as soon as it sends a status starting with prefix; an empty
    // prefix asks before the job starts.
    void stop_at_status(const QString& prefix) { stop_prefix_ = prefix; }
    // The signals of the last run, without its `finished`.
    std::vector<Recorded> take_all() const { return signals_; }
    int finished_count() const { return finished_count_; }
    // The fileFinished results of the last run, in the order sent.
    const std::vector<FileResult>& files() const { return files_; }
    // Milliseconds from the stop request to `finished`; -1 without a stop.
    qint64 stop_to_finish_ms() const { return stop_to_finish_ms_; }
    const BatchResult& result() const { return result_; }

private:
    std::optional<QString> stop_prefix_;
    std::vector<Recorded> signals_;
    std::vector<FileResult> files_;
    int finished_count_ = 0;
    qint64 stop_to_finish_ms_ = -1;
    BatchResult result_;
};

// Compares a batch's signals with the header lines and the expected ones, one by one, and
// checks that exactly one `finished` came last with the result.
void expect_messages(const BatchRecorder& rec, const QStringList& header,
                     const std::vector<Expected>& want, const BatchResult& want_result);

// The status/progress frame the job puts around each file of a batch of `total`; ocr_pages()
// entries among the route lines are expanded.
std::vector<Expected> file_frame(int i, int total, const QString& name,
                                 const std::vector<Expected>& route_lines);

Expected log_line(const QString& text, bool prefix = false);
// In a file's route lines: the status lines of an OCR of `count` pages, one before each page
// is waited for ("处理 i/n: name（OCR 第 k/count 页）" with the progress inside the file).
Expected ocr_pages(int count);

}  // namespace lx::test
