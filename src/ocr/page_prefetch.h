#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "common/tool_paths.h"
#include "ocr/ocr_queue.h"

namespace lx {

class MupdfPageRenderer;

// One OCR queue across the PDFs of a document batch: while a PDF's page loop waits for its last
// pages, the free recognition slots start the first pages of the PDFs after it, rendered on the
// loop's thread exactly as their own loop would render them. When such a PDF's turn comes its
// loop adopts the pages already started (take), so its results, log lines and outputs are
// those of a batch that reads one file after the other. Only whole-file OCR at the batch's
// language and resolution without a text layer is started ahead; a page the pixel cap would
// reduce is left to its own loop, which says so. Used on one thread; destroying it, or
// cancel(), kills what it started.
class PagePrefetch {
public:
    // `needs_ocr(pdf)`: whether that PDF will go through OCR page by page (asked once per PDF,
    // when its pages could be started).
    PagePrefetch(const ToolPaths& tools, QString lang, int dpi,
                 std::function<bool(const QString& pdf)> needs_ocr);
    ~PagePrefetch();
    PagePrefetch(const PagePrefetch&) = delete;
    PagePrefetch& operator=(const PagePrefetch&) = delete;

    // A file's turn: `current` (empty when it is no PDF) and the PDFs after it, in batch order.
    // What was started for any other file is dropped.
    void begin_file(const QString& current, const QStringList& after);
    // Pages started and not yet adopted.
    qsizetype in_flight() const;
    // Starts pages of the upcoming PDFs, in order, until `slots` are in flight.
    void fill(qsizetype slots);
    // The queue of pdf's first pages started ahead (pages 0 .. started-1 of its page list) at
    // this language and resolution, or null. Earlier entries are dropped.
    std::unique_ptr<OrderedOcrQueue> take(const QString& pdf, const QString& lang, int dpi,
                                          qsizetype* started);
    // Cancels everything started (a stop).
    void cancel();

private:
    struct Ahead;
    bool start_next_page(Ahead& ahead);

    ToolPaths tools_;
    QString lang_;
    int dpi_;
    std::function<bool(const QString&)> needs_ocr_;
    QStringList upcoming_;
    std::deque<std::unique_ptr<Ahead>> ahead_;
    bool cancelled_ = false;
};

}  // namespace lx
