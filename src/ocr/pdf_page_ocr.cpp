#include "ocr/pdf_page_ocr.h"

#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

#include "common/errors.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "formats/images/image.h"
#include "ocr/mupdf_page_renderer.h"
#include "ocr/ocr_defaults.h"
#include "ocr/ocr_queue.h"
#include "ocr/page_ocr_dpi.h"
#include "ocr/page_prefetch.h"
#include "ocr/page_render_limit.h"
#include "ocr/poppler_render.h"
#include "ocr/tesseract_runner.h"

namespace lx {

namespace {

// The page loop both paths share: the stop test before each page, one page's failure kept
// as that page's problem, and the failure of every page tried as the failure of the call.
class PageLoop {
public:
    PageLoop(int page_count, const StopFlag* stop_evt) : stop_evt_(stop_evt) {
        result_.page_count = page_count;
    }

    const StopFlag* stop() const { return stop_evt_; }

    // false when the loop must end here.
    bool next() {
        if (stop_requested(stop_evt_)) result_.stopped = true;
        return !result_.stopped;
    }

    // recognise() gives nothing when a stop cancelled the page: the loop ends without it.
    void read(int number, const std::function<std::optional<QString>()>& recognise) {
        try {
            const std::optional<QString> text = recognise();
            if (!text) {
                result_.stopped = true;
                return;
            }
            result_.pages.append({number, trim_ws(*text), QString()});
            ++read_;
        } catch (const std::exception& e) {
            if (first_error_.isEmpty()) first_error_ = error_text(e);
            result_.pages.append({number, QString(), error_text(e)});
        }
    }

    void add_missing(const PageText& page) {
        if (first_error_.isEmpty()) first_error_ = page.problem;
        result_.pages.append(page);
    }

    PageTexts finish() {
        if (read_ == 0 && !first_error_.isEmpty()) throw Error(first_error_);
        std::stable_sort(result_.pages.begin(), result_.pages.end(),
                         [](const PageText& a, const PageText& b) { return a.number < b.number; });
        return result_;
    }

private:
    const StopFlag* stop_evt_;
    PageTexts result_;
    int read_ = 0;
    QString first_error_;
};

bool wanted(const QList<int>& only, int number) {
    return only.isEmpty() || only.contains(number);
}

// The resolution page `number` of `points` is rendered at (page_ocr_dpi of its raised DPI); a
// page the pixel caps lowered is told to run.on_page_reduced.
int page_resolution(const OcrRun& run, int number, const QSizeF& points, int raised) {
    bool capped = false;
    const int dpi = page_ocr_dpi(raised, points, &capped);
    if (capped && run.on_page_reduced) run.on_page_reduced(number, dpi);
    return dpi;
}

// The pixel size a PNG file's header gives; an empty size when it gives none.
QSize png_file_size(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? image_header_size(file.read(4096)) : QSize();
}

std::optional<PdfPageOutput> text_layer_of(const OcrRun& run, int number) {
    if (run.text_layer_folder.isEmpty()) return std::nullopt;
    return PdfPageOutput{text_layer_path(run.text_layer_folder, number)};
}

}  // namespace

QString text_layer_path(const QString& folder, int number) {
    return folder + QStringLiteral("/page-%1.pdf").arg(number);
}

int effective_ocr_dpi(std::optional<int> dpi) {
    const int r = dpi.value_or(0);
    return r == 0 ? kDefaultDpi : std::max(r, 72);
}

namespace {

// Feeds the queue up to `jobs` pages ahead of the page being waited for and takes the results
// in page order. render(k) runs on this thread (MuPDF documents are not shared between
// threads) and returns the task that recognises page k; an exception from it becomes that
// page's failure. A stop request is honoured before each page, as in a one-page-at-a-time loop.
// With the batch's queue across files (run.prefetch), the loop starts from the pages started
// ahead for it (`adopted`, the first `pushed` of them), counts the pages started for later
// files against its slots, and once its own pages are all started gives its free slots to them.
void recognise_in_order(const OcrRun& run, PageLoop& loop, const QList<int>& numbers,
                        const std::function<OrderedOcrQueue::Task(qsizetype k)>& render,
                        std::unique_ptr<OrderedOcrQueue> adopted = nullptr, qsizetype pushed = 0) {
    OrderedOcrQueue own;
    OrderedOcrQueue& queue = adopted ? *adopted : own;
    const qsizetype count = numbers.size();
    const qsizetype jobs = std::max(run.jobs, 1);
    QueueFeeder feeder(queue, count, run.jobs, render);
    feeder.start_after(pushed);
    for (qsizetype k = 0; k < count; ++k) {
        if (!loop.next()) break;
        feeder.feed_for(k, run.prefetch ? run.prefetch->in_flight() : 0);
        if (run.prefetch && feeder.pushed() == count) {
            run.prefetch->fill(jobs - (feeder.pushed() - k));
        }
        if (run.on_page) run.on_page(static_cast<int>(k + 1), static_cast<int>(count));
        loop.read(numbers[k], [&] { return queue.take(loop.stop()); });
    }
    // A stop cancels the pages started for later files at once too.
    if (run.prefetch && stop_requested(loop.stop())) run.prefetch->cancel();
}

}  // namespace

OrderedOcrQueue::Task mupdf_page_task(QByteArray png, const ToolPaths& tools, const QString& lang,
                                      int dpi, std::optional<PdfPageOutput> layer) {
    return [png = std::move(png), tools, lang, dpi,
            layer = std::move(layer)](const StopFlag& cancel) {
        // MuPDF's PNG (RGB, with the resolution) is what Tesseract reads: written once to a
        // scratch file and read there, never decoded, encoded or copied again.
        const ScratchDir scratch(QStringLiteral("lx_page"));
        const QString page = scratch.file_path(QStringLiteral("page.png"));
        write_file_bytes(page, png);
        return run_tesseract_on_scratch_file(tools, page, lang, dpi, Orientation::CheckWhenDoubtful,
                                             &cancel, layer ? &*layer : nullptr);
    };
}

PageTexts ocr_pdf_pages_by_mupdf(const OcrRun& run, const QString& pdf_path, const QString& lang,
                                 std::optional<int> dpi, const StopFlag* stop_evt,
                                 const QList<int>& only) {
    if (!run.tools.tesseract) throw Error(tesseract_missing_message());
    const int setting = effective_ocr_dpi(dpi);

    const MupdfPageRenderer document(pdf_path);
    QList<int> indexes, numbers;
    for (int index = 0; index < document.page_count(); ++index) {
        if (!wanted(only, document.page_number(index))) continue;
        indexes.append(index);
        numbers.append(document.page_number(index));
    }
    // Small pages are rendered finer, so that their words keep enough pixels.
    const QMap<int, int> raised = raised_ocr_dpis(pdf_path, setting, numbers);
    PageLoop loop(document.numbered_pages(), stop_evt);
    // The pages the batch started ahead for this PDF, when they are those of this loop.
    qsizetype started = 0;
    std::unique_ptr<OrderedOcrQueue> adopted;
    if (run.prefetch && only.isEmpty() && run.text_layer_folder.isEmpty()) {
        adopted = run.prefetch->take(pdf_path, lang, setting, &started);
    }
    recognise_in_order(
        run, loop, numbers,
        [&](qsizetype k) -> OrderedOcrQueue::Task {
            // Finer for a small page, never past the pixel cap.
            const int page_dpi = page_resolution(run, numbers[k], document.page_size(indexes[k]),
                                                 raised.value(numbers[k], setting));
            return mupdf_page_task(
                document.render_png(indexes[k], static_cast<float>(page_dpi) / 72.0f, page_dpi),
                run.tools, lang, page_dpi, text_layer_of(run, numbers[k]));
        },
        std::move(adopted), started);
    if (!stop_requested(stop_evt)) {
        for (const PageText& missing : document.missing_pages()) {
            if (wanted(only, missing.number)) loop.add_missing(missing);
        }
    }
    return loop.finish();
}

PageTexts ocr_pdf_pages_by_poppler(const OcrRun& run, const QString& pdf_path, const QString& lang,
                                   std::optional<int> dpi, const StopFlag* stop_evt,
                                   const QList<int>& only) {
    if (!run.tools.tesseract) throw Error(tesseract_missing_message());
    if (stop_requested(stop_evt)) return PageTexts{{}, 0, true};
    const int setting = effective_ocr_dpi(dpi);
    const QList<QSizeF> sizes = pdf_page_sizes_by_poppler(pdf_path, run.tools.poppler_bin);
    const int pages = static_cast<int>(sizes.size());

    ScratchDir scratch(QStringLiteral("lx_pdfocr"));
    QList<int> numbers;
    for (int number = 1; number <= pages; ++number) {
        if (wanted(only, number)) numbers.append(number);
    }
    const QMap<int, int> raised = raised_ocr_dpis(pdf_path, setting, numbers);
    PageLoop loop(pages, stop_evt);
    const QString folder = scratch.path();
    recognise_in_order(run, loop, numbers, [&](qsizetype k) -> OrderedOcrQueue::Task {
        const QSizeF points = sizes[numbers[k] - 1];
        const int page_dpi =
            page_resolution(run, numbers[k], points, raised.value(numbers[k], setting));
        return [=, tools = run.tools, number = numbers[k],
                layer = text_layer_of(run, numbers[k])](const StopFlag& cancel) {
            const QStringList images =
                render_pdf_page_to_png(pdf_path, page_dpi, number, folder, tools.poppler_bin);
            if (images.isEmpty()) throw Error(QStringLiteral("pdftoppm 未生成该页的图片"));
            const auto remove = qScopeGuard([&] {
                for (const QString& image : images) QFile::remove(image);
            });
            check_rendered_page(png_file_size(images.first()),
                                rendered_page_size(points, page_dpi));
            return run_tesseract_on_scratch_file(tools, images.first(), lang, page_dpi,
                                                 Orientation::CheckWhenDoubtful, &cancel,
                                                 layer ? &*layer : nullptr);
        };
    });
    return loop.finish();
}

}  // namespace lx
