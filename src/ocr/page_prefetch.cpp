/*
 * Starts recognising pages of later PDFs in a batch while an earlier one is still being read, and
 * holds that work until each PDF's own loop asks for it. begin_file sets which PDFs lie ahead,
 * fill opens them one by one and queues their pages, and take hands a queue over. Entries in
 * ahead_ follow batch order, so stale ones leave from the front and new ones join at the back.
 * After cancel, fill starts nothing more.
 */
#include "ocr/page_prefetch.h"

#include <QMap>

#include "ocr/mupdf_page_renderer.h"
#include "ocr/page_ocr_dpi.h"
#include "ocr/page_render_limit.h"
#include "ocr/pdf_page_ocr.h"

namespace lx {

// One upcoming PDF: its document open for rendering, the pages its loop will read, and the
// queue of those started so far.
struct PagePrefetch::Ahead {
    QString pdf;
    std::unique_ptr<MupdfPageRenderer> document;  // null: nothing (more) to start for it
    // Parallel lists: for position k the renderer takes indexes[k], while raised is keyed by
    // numbers[k].
    QList<int> indexes;
    QList<int> numbers;
    QMap<int, int> raised;
    std::unique_ptr<OrderedOcrQueue> queue = std::make_unique<OrderedOcrQueue>();
    // Position of the next page to start, and also the count take reports, so the adopting loop
    // resumes at exactly this page.
    qsizetype started = 0;
};

PagePrefetch::PagePrefetch(const ToolPaths& tools, QString lang, int dpi,
                           std::function<bool(const QString&)> needs_ocr)
    : tools_(tools),
      lang_(std::move(lang)),
      dpi_(effective_ocr_dpi(dpi)),
      needs_ocr_(std::move(needs_ocr)) {}

PagePrefetch::~PagePrefetch() {
    cancel();
}

void PagePrefetch::begin_file(const QString& current, const QStringList& after) {
    upcoming_ = after;
    // Entries for files behind (one that did not adopt its pages, say) go.
    while (!ahead_.empty() && ahead_.front()->pdf != current &&
           !after.contains(ahead_.front()->pdf)) {
        ahead_.front()->queue->cancel_all();
        ahead_.pop_front();
    }
}

qsizetype PagePrefetch::in_flight() const {
    qsizetype n = 0;
    for (const auto& ahead : ahead_) n += ahead->queue->size();
    return n;
}

bool PagePrefetch::start_next_page(Ahead& ahead) {
    if (!ahead.document || ahead.started >= ahead.numbers.size()) return false;
    const qsizetype k = ahead.started;
    const int index = ahead.indexes[k];
    const int raised = ahead.raised.value(ahead.numbers[k], dpi_);
    // A reduced page is logged by its own loop when it comes to it.
    if (fitting_render_dpi(ahead.document->page_size(index), raised) < raised) {
        // Without a document, fill treats this PDF as done and moves on to the next one. Pages
        // already queued stay valid for take.
        ahead.document.reset();
        return false;
    }
    OrderedOcrQueue::Task task;
    try {
        task = mupdf_page_task(
            ahead.document->render_png(index, static_cast<float>(raised) / 72.0f, raised), tools_,
            lang_, raised, std::nullopt);
    } catch (...) {
        // A failed render still takes its place in the queue as a task that throws, so the k-th
        // task stays page k and the failure surfaces when that page is read.
        task = [error = std::current_exception()](const StopFlag&) -> QString {
            std::rethrow_exception(error);
        };
    }
    ahead.queue->push(std::move(task));
    ++ahead.started;
    return true;
}

void PagePrefetch::fill(qsizetype slots) {
    if (cancelled_) return;
    qsizetype running = in_flight();
    for (const QString& pdf : std::as_const(upcoming_)) {
        if (running >= slots) return;
        auto it = std::find_if(ahead_.begin(), ahead_.end(),
                               [&](const auto& a) { return a->pdf == pdf; });
        // The entry is stored even when the PDF needs no OCR or cannot be opened, so later calls
        // find it and do not ask or open again.
        if (it == ahead_.end()) {
            auto ahead = std::make_unique<Ahead>();
            ahead->pdf = pdf;
            try {
                if (needs_ocr_(pdf)) {
                    ahead->document = std::make_unique<MupdfPageRenderer>(pdf);
                    for (int index = 0; index < ahead->document->page_count(); ++index) {
                        ahead->indexes.append(index);
                        ahead->numbers.append(ahead->document->page_number(index));
                    }
                    ahead->raised = raised_ocr_dpis(pdf, dpi_, ahead->numbers);
                }
            } catch (const std::exception&) {
                ahead->document.reset();  // its own loop meets the problem
            }
            ahead_.push_back(std::move(ahead));
            it = std::prev(ahead_.end());
        }
        while (running < slots && start_next_page(**it)) ++running;
        // The next file only once this one has all its pages started.
        if ((*it)->document && (*it)->started < (*it)->numbers.size()) return;
    }
}

std::unique_ptr<OrderedOcrQueue> PagePrefetch::take(const QString& pdf, const QString& lang,
                                                    int dpi, qsizetype* started) {
    *started = 0;
    // With A, B and C queued, taking C cancels A and B; a PDF that is not queued empties the whole
    // deque and gives null.
    while (!ahead_.empty() && ahead_.front()->pdf != pdf) {
        ahead_.front()->queue->cancel_all();
        ahead_.pop_front();
    }
    if (ahead_.empty()) return nullptr;
    std::unique_ptr<Ahead> ahead = std::move(ahead_.front());
    ahead_.pop_front();
    // Both resolutions have been through effective_ocr_dpi, so 0 matches the default. On a
    // mismatch the loop gets null with started still 0 and reads from its first page.
    if (lang != lang_ || effective_ocr_dpi(dpi) != dpi_ || ahead->started == 0) {
        ahead->queue->cancel_all();
        return nullptr;
    }
    *started = ahead->started;
    return std::move(ahead->queue);
}

void PagePrefetch::cancel() {
    cancelled_ = true;
    for (auto& ahead : ahead_) ahead->queue->cancel_all();
    ahead_.clear();
}

}  // namespace lx
