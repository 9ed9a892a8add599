#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "common/stop_flag.h"
#include "engine/batch_plan.h"
#include "engine/batch_result.h"
#include "engine/file_result.h"

namespace lx {

// One batch: its files converted one after the other, reported through signals. The job may
// run on any thread; receivers on other threads get the signals queued, in the order they were
// sent. It starts with the two header lines and ends with exactly one `finished`, whatever
// happens on the way (a stop, a throw from anywhere), so a front end never stays busy.
class BatchJob : public QObject {
    Q_OBJECT

public:
    explicit BatchJob(BatchPlan plan, QObject* parent = nullptr);

    // Runs the whole batch on the calling thread.
    void run();
    // Runs it on the global thread pool; the pool keeps the job alive until run() returned.
    static void start(const std::shared_ptr<BatchJob>& job);

    // From any thread: the recognitions in flight are cancelled, what the current file has read
    // is saved as unfinished, and the batch ends; a file no page loop can cut is finished first.
    void request_stop();
    bool stop_requested() const { return stop_.is_set(); }
    // From start() (or run()) until run() returned.
    bool is_running() const { return running_.load(std::memory_order_acquire); }

    const BatchPlan& plan() const { return plan_; }
    QString out_dir() const { return plan_.out_dir; }

Q_SIGNALS:
    void logLine(const QString& line);
    // A new status text; progress (0-100) comes with it when it changes too.
    void statusChanged(const QString& text, std::optional<double> progress);
    void progressChanged(double percent);
    // Each file's result, sent right after its log line (file_result_line of the same value):
    // in list order, once per file the batch reached. Files a stop kept from being begun get
    // none. The images of a merged PDF are the exception: those done get theirs after the
    // merged file's line, naming it as their output (or failing with its error); a failed
    // image gets its own at once. `index` always says where a file stands in the list.
    void fileFinished(const lx::FileResult& result);
    void finished(const lx::BatchResult& result);

private:
    void run_documents(BatchResult& r);
    void run_images(BatchResult& r);
    // Logs the header and notes; false when the output folder could not be made, after saying
    // why.
    bool begin(const QStringList& header);
    // The frame around each file: the stop test, its status line, the work (which throws to
    // fail the file), its result and its progress. `convert` gets the file's 0-based index and
    // returns the file's result, or nothing when the result comes later (a merged PDF's
    // images). look_ahead(i), when given, is called with each file's index after the stop test
    // and before its status line, so that work on later files can be started.
    using Convert = std::function<std::optional<FileResult>(qsizetype index, const QString& src,
                                                            const QString& name)>;
    void for_each_file(BatchResult& r, const Convert& convert,
                       const std::function<void(qsizetype index)>& look_ahead = {});
    // Joins the PDFs of an image batch's images into "图片OCR合并.pdf", or into
    // "图片OCR合并（未完成）.pdf" when a stop ended the batch before its last image was begun;
    // a failure moves the images done to the failed ones.
    void write_merged_pdf(const QStringList& pdfs, QList<FileResult> images, BatchResult& r);
    // Counts a file's result, logs its line and sends it.
    void record(BatchResult& r, FileResult result);
    // The file's name as the log shows it: with its subfolder when folders are kept.
    QString shown_name_of(const QString& src) const;
    // The status line of the file in hand, with the page of its OCR being waited for, and the
    // PDF's page count when only some of its pages go through OCR (else 0).
    void page_status(int k, int count, int page_count);
    // The share of the file in hand that a stop left done.
    void cut_at(int pages_done, int page_count);
    // The final status line; sets result.stopped.
    void finish(BatchResult& result);
    double percent(double files_done) const;
    // The folder an item's output goes to: the output folder, or its subfolder there (made
    // when missing, `made` then set, and cleared of stale temporaries the first time) when
    // folders are kept.
    QString output_folder_of(const QString& src, bool* made = nullptr);
    // Removes the empty folders from `folder` up to (not including) the output folder: a
    // subfolder made for a file that wrote nothing.
    void remove_made_folders(const QString& folder) const;

    BatchPlan plan_;
    // The file in hand: its 1-based index and its name as shown, and the share of it done
    // when a stop cut it.
    qsizetype current_ = 0;
    QString current_name_;
    double cut_share_ = 0.0;
    StopFlag stop_;
    std::atomic<bool> running_{false};
    QSet<QString> swept_;  // subfolders cleared of stale temporaries
};

// The job for the plan. Its first signals are the two header lines, then the notes.
std::shared_ptr<BatchJob> make_batch_job(BatchPlan plan);

// The status shown from a stop request until the batch has ended.
QString stopping_status_text();

}  // namespace lx
