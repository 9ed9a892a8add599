#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "common/stop_flag.h"
#include "engine/batch_settings.h"

namespace lx {

// One batch: its files converted one after the other, reported through signals. The job may
// run on any thread; receivers on other threads get the signals queued, in the order they were
// sent. It starts with the two header lines and ends with exactly one `finished`, also when it
// was stopped or broke off, so a front end never stays busy.
class BatchJob : public QObject {
    Q_OBJECT

public:
    explicit BatchJob(DocumentBatch settings, QObject* parent = nullptr);
    explicit BatchJob(ImageBatch settings, QObject* parent = nullptr);

    // Runs the whole batch on the calling thread.
    void run();
    // Runs it on the global thread pool; the pool keeps the job alive until run() returned.
    static void start(const std::shared_ptr<BatchJob>& job);

    // From any thread: the current file is finished (or cut short where a page loop can stop),
    // then the batch ends.
    void requestStop();
    bool stop_requested() const { return stop_.is_set(); }
    // From start() (or run()) until run() returned.
    bool is_running() const { return running_.load(std::memory_order_acquire); }

    QString out_dir() const;

Q_SIGNALS:
    void logLine(const QString& line);
    // A new status text; progress (0-100) comes with it when it changes too.
    void statusChanged(const QString& text, std::optional<double> progress);
    void progressChanged(double percent);
    void finished(const lx::BatchResult& result);

private:
    BatchResult run_documents(const DocumentBatch& s);
    BatchResult run_images(const ImageBatch& s);
    // Logs the header and notes and makes the output folder; false when it cannot be made,
    // after logging why.
    bool begin(const QStringList& header, const QStringList& notes, const QString& out_dir);
    // The frame around each file: the stop test, its status line, the work (which throws to
    // fail the file), its error line and its progress. Returns how many files failed.
    // look_ahead(i), when given, is called with each file's 0-based index after the stop test
    // and before its status line, so that work on later files can be started.
    int for_each_file(const QStringList& items,
                      const std::function<void(const QString& src, const QString& name)>& convert,
                      const std::function<void(qsizetype index)>& look_ahead = {});
    // Joins the PDFs of an image batch's images into "图片OCR合并.pdf", or into
    // "图片OCR合并（未完成）.pdf" when a stop ended the batch before its last image was begun;
    // a failure moves the images done to the failed ones.
    void write_merged_pdf(const QStringList& pdfs, const ImageBatch& s, BatchResult& r);
    // The status line of the file in hand, with the page of its OCR being waited for.
    void page_status(int k, int count);
    // The final status line; sets result.stopped.
    void finish(BatchResult& result, const QString& counts);

    std::variant<DocumentBatch, ImageBatch> settings_;
    // The file in hand: its 1-based index, the batch size and its name as shown.
    qsizetype current_ = 0;
    qsizetype total_ = 0;
    QString current_name_;
    StopFlag stop_;
    std::atomic<bool> running_{false};
};

}  // namespace lx
