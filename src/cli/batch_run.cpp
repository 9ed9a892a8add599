#include "cli/batch_run.h"

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "cli/console_output.h"
#include "cli/interrupt_watcher.h"
#include "common/text.h"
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

// Why a path given on the command line cannot be taken, or nothing when it can (or is simply
// missing, which the expansion drops like the window does).
QString refusal_of(const QString& path) {
    const QFileInfo info(absolute_normalised_path(path));
    if (is_undecodable_path(info.filePath())) {
        return QStringLiteral("文件名不是有效的 UTF-8 编码，无法打开");
    }
    if (info.exists() && !info.isFile() && !info.isDir()) {
        return QStringLiteral("不是普通文件（管道、设备或套接字），不转换");
    }
    return {};
}

int run_batch(const CliOptions& o) {
    const bool documents = o.command == Command::Convert;
    const QStringList& exts = documents ? document_extensions() : image_extensions();
    QStringList skipped;  // "[跳过]" lines for files that cannot be taken
    for (const QString& path : o.paths) {
        const QString why = refusal_of(path);
        if (!why.isEmpty()) {
            skipped << QStringLiteral("[跳过] %1 %2").arg(escape_controls(path), why);
        }
    }
    QStringList undecodable;
    const QStringList items = iter_files_from_paths(o.paths, exts, &undecodable);
    for (const QString& path : undecodable) {
        skipped << QStringLiteral("[跳过] %1 文件名不是有效的 UTF-8 编码，无法打开")
                       .arg(escape_controls(path));
    }
    if (items.isEmpty()) {
        if (!skipped.isEmpty()) {
            ConsoleOutput console;
            for (const QString& line : skipped) console.log_line(line);
            return kExitUsage;
        }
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

    ConsoleOutput console;
    const QStringList header =
        documents ? document_batch_header(o.target, folder) : image_batch_header(folder);
    for (const QString& line : header) console.log_line(line);
    for (const QString& line : skipped) console.log_line(line);

    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), made);
    if (made) {
        // Every file fails, and the run still ends with its final status.
        console.log_line(QStringLiteral("[错误] 无法创建输出目录：%1（%2）")
                             .arg(escape_controls(QDir::toNativeSeparators(folder)),
                                  QString::fromLocal8Bit(made.message())));
        const QString failed = QString::number(items.size());
        console.final_status(documents ? QStringLiteral("完成：成功 0，跳过 0，失败 %1").arg(failed)
                                       : QStringLiteral("完成：成功 0，失败 %1").arg(failed));
        return kExitFailed;
    }

    // The same channel the window hands its worker; nothing opens the folder afterwards.
    auto stop_flag = std::make_shared<StopFlag>();
    auto progress = std::make_shared<LiveValue<double>>(0.0);
    const BatchChannel channel{std::make_shared<MessageQueue>(), stop_flag,
                               std::make_shared<LiveValue<bool>>(false), progress};
    follow_progress(*channel.queue, progress);
    const InterruptWatcher watcher(stop_flag);

    std::thread worker = documents
                             ? std::thread([doc, channel] { run_conversion(doc, channel); })
                             : std::thread([image, channel] { run_image_ocr(image, channel); });
    const BatchOutcome outcome = drain(*channel.queue, console, watcher);
    worker.join();

    if (outcome.stopped || watcher.interrupted()) return kInterruptedExitCode;
    return outcome.failed ? kExitFailed : kExitOk;
}

}  // namespace lx::cli
