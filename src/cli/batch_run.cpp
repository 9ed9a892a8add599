#include "cli/batch_run.h"

#include <QDir>
#include <chrono>
#include <thread>

#include "cli/console_output.h"
#include "cli/interrupt_watcher.h"
#include "engine/batch_runners.h"
#include "engine/ocr_language_check.h"
#include "tasks/file_expansion.h"
#include "tasks/output_folders.h"

namespace lx::cli {

namespace {

// The window's default language of each tab.
const QString kDocLang = QStringLiteral("中文");
const QString kImageLang = QStringLiteral("中文（简体+英文）");
const QString kStoppingText = QStringLiteral("正在停止（当前文件完成后停止）…");

// How often the queue is looked at; the window's pump runs every 100 ms.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

struct BatchOutcome {
    bool failed = false;   // some file (or the batch itself) logged an error
    bool stopped = false;  // the final status says the batch was stopped
};

// The progress bar's value, which a stopped runner reports as its final progress. It is kept
// on the posting thread, so it always holds the last progress posted; the window's bar may lag
// behind by one pump.
void follow_progress(MessageQueue& queue, std::shared_ptr<LiveValue<double>> bar) {
    queue.set_observer([bar = std::move(bar)](const WorkerMessage& m) {
        if (m.kind == QLatin1String("progress")) {
            if (const auto* v = std::get_if<double>(&m.payload)) bar->set(*v);
        } else if (m.kind == QLatin1String("status") && m.progress) {
            bar->set(*m.progress);
        }
    });
}

// Prints the batch's messages until its one "done", which is always its last.
BatchOutcome drain(MessageQueue& queue, ConsoleOutput& console, const InterruptWatcher& watcher) {
    BatchOutcome outcome;
    bool stopping_shown = false;
    QString last_status;
    for (;;) {
        // Said as soon as the interrupt is seen, also when the batch ends right after it.
        if (watcher.interrupted() && !stopping_shown) {
            console.status(kStoppingText);
            stopping_shown = true;
        }
        std::optional<WorkerMessage> msg = queue.try_get();
        if (!msg) {
            std::this_thread::sleep_for(kPollInterval);
            continue;
        }
        if (msg->kind == QLatin1String("log")) {
            // Only the runner writes "[错误]" lines: one for each failed file.
            const QString line = msg->payload_text();
            if (line.startsWith(QStringLiteral("[错误]"))) outcome.failed = true;
            console.log_line(line);
        } else if (msg->kind == QLatin1String("status")) {
            last_status = msg->payload_text();
            console.status(last_status, msg->progress);
        } else if (msg->kind == QLatin1String("progress")) {
            if (const auto* v = std::get_if<double>(&msg->payload)) {
                console.progress(*v);
            }
        } else if (msg->kind == QLatin1String("done")) {
            if (const auto* info = std::get_if<DonePayload>(&msg->payload)) {
                outcome.stopped = info->stopped;
            }
            // The status posted just before "done" is the batch's final text.
            console.final_status(last_status);
            return outcome;
        }
    }
}

}  // namespace

int run_batch(const CliOptions& o) {
    const bool documents = o.command == Command::Convert;
    const QStringList items =
        iter_files_from_paths(o.paths, documents ? document_extensions() : image_extensions());
    if (items.isEmpty()) {
        throw UsageError(documents ? QStringLiteral("nothing to convert: no PDF, DOCX, DOC or TXT "
                                                    "file in the given paths")
                                   : QStringLiteral("nothing to convert: no PNG, JPEG, BMP, TIFF "
                                                    "or WebP image in the given paths"));
    }
    const QString folder = o.out       ? *o.out
                           : documents ? default_doc_output_folder(items, o.target)
                                       : default_image_output_folder(items);

    DocBatchSettings doc;
    ImageBatchSettings image;
    if (documents) {
        doc.out_dir = folder;
        doc.target = o.target;
        doc.lang_raw = o.lang.value_or(kDocLang);
        doc.dpi_text = o.dpi_text;
        doc.force_ocr = o.force_ocr;
        doc.extract_imgs = o.extract_images;
        doc.items = items;
    } else {
        image.out_dir = folder;
        image.lang_raw = o.lang.value_or(kImageLang);
        image.items = items;
    }
    const std::optional<QString> missing =
        documents ? missing_ocr_language(doc) : missing_ocr_language(image);
    if (missing) {
        std::fprintf(stderr, "lanxu-docconv-cli: %s\n", missing->toUtf8().constData());
        return kExitUsage;
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "lanxu-docconv-cli: %s\n",
                     QStringLiteral("无法创建输出目录：%1")
                         .arg(QDir::toNativeSeparators(folder))
                         .toUtf8()
                         .constData());
        return kExitFailed;
    }

    ConsoleOutput console;
    const QStringList header =
        documents ? document_batch_header(o.target, folder) : image_batch_header(folder);
    for (const QString& line : header) console.log_line(line);

    // The same channel the window hands its worker; nothing opens the folder afterwards.
    auto stop_flag = std::make_shared<StopFlag>();
    auto progress = std::make_shared<LiveValue<double>>(0.0);
    const BatchChannel channel{std::make_shared<MessageQueue>(), stop_flag,
                               std::make_shared<LiveValue<bool>>(false), progress};
    follow_progress(*channel.queue, progress);
    const InterruptWatcher watcher(stop_flag);

    std::thread worker = documents
                             ? std::thread([doc, channel] { _run_conversion(doc, channel); })
                             : std::thread([image, channel] { _run_image_ocr(image, channel); });
    const BatchOutcome outcome = drain(*channel.queue, console, watcher);
    worker.join();

    if (outcome.stopped || watcher.interrupted()) return kInterruptedExitCode;
    return outcome.failed ? kExitFailed : kExitOk;
}

}  // namespace lx::cli
