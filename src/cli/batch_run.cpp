#include "cli/batch_run.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThreadPool>
#include <cstdio>

#include "cli/console_output.h"
#include "cli/interrupt_watcher.h"
#include "cli/path_list.h"
#include "cli/report_writer.h"
#include "cli/shard.h"
#include "common/errors.h"
#include "common/text.h"
#include "engine/batch_job.h"
#include "engine/batch_paths.h"
#include "engine/batch_request.h"
#include "engine/output_folder.h"
#include "tasks/file_expansion.h"

namespace lx::cli {

namespace {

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

// A request and the paths it refused, for the report.
struct CliRequest {
    BatchRequest request;
    QList<FileResult> refused;
    qsizetype all_items = 0;  // the files of every shard
};

// The request for the given paths, with "[跳过]" notes for the paths that cannot be taken.
// Empty items when nothing is left to convert. With --shard only the shard's files are taken,
// and the refused paths belong to shard 0, so that the shards' counts add up to one run's.
CliRequest request_from(const CliOptions& o, const ToolPaths& tools) {
    CliRequest cli;
    BatchRequest& r = cli.request;
    r.kind = o.command == Command::Convert ? BatchKind::Documents : BatchKind::Images;
    QStringList paths = o.paths;
    if (!o.files_from.isEmpty()) paths << read_path_list(o.files_from, o.null_separated);
    const bool takes_refused = !o.shard || o.shard->index == 0;
    const auto refuse = [&](const QString& path, const QString& why) {
        if (!takes_refused) return;
        r.notes << QStringLiteral("[跳过] %1 %2").arg(escape_controls(path), why);
        ++r.refused_paths;
        FileResult result;
        result.source = path;
        result.outcome = FileOutcome::Skipped;
        result.message = why;
        cli.refused << result;
    };
    for (const QString& path : paths) {
        const QString why = refusal_of(path);
        if (!why.isEmpty()) refuse(path, why);
    }
    ExpandedPaths found =
        expand_batch_paths(r.kind, paths, o.keep_folders, o.out.value_or(QString()));
    r.items = std::move(found.items);
    const QStringList all_items = r.items;
    cli.all_items = all_items.size();
    if (o.shard) r.items = select_shard(r.items, found.subfolders, o.keep_folders, *o.shard);
    r.subfolders = std::move(found.subfolders);
    r.keep_folders = o.keep_folders;
    // What the walk passed over is logged and counted once, by shard 0.
    if (takes_refused) {
        r.notes << found.notes;
        r.refused_paths += found.skipped;
    }
    r.target = target_from_name(o.target).value_or(Target::Txt);
    r.lang = o.lang;
    r.dpi_text = o.dpi_text;
    r.force_ocr = o.force_ocr;
    r.extract_images = o.extract_images;
    r.merge_pdf = o.merge;
    r.keep_layout = o.keep_layout.value_or(tools.soffice.has_value());
    r.tools = tools;
    r.jobs = o.jobs;
    r.skip_done = o.skip_done;
    r.ocr_engine = o.engine;
    // The default folder follows the whole list, so that every shard writes into the same one.
    if (!r.items.isEmpty())
        r.out_dir = o.out ? *o.out : default_output_folder(r.kind, all_items, r.target);
    return cli;
}

}  // namespace

int run_batch(const CliOptions& o, const ToolPaths& tools) {
    const CliRequest cli = request_from(o, tools);
    const BatchRequest& request = cli.request;
    // Opened first: a report that cannot be written stops the batch before any work.
    std::optional<ReportWriter> report;
    if (!o.report.isEmpty()) report.emplace(o.report);
    if (report) {
        for (const FileResult& refused : cli.refused) report->write(refused);
    }
    if (request.items.isEmpty() && o.shard && cli.all_items > 0) {
        // Other shards have the files: this one is done at once.
        ConsoleOutput console;
        for (const QString& line : request.notes) console.log_line(line);
        const QString status =
            request.kind == BatchKind::Documents
                ? QStringLiteral("完成：成功 0，跳过 %1，失败 0").arg(request.refused_paths)
                : QStringLiteral("完成：成功 0，失败 0");
        console.status(status, 100.0);
        console.final_status(status);
        return kExitOk;
    }
    if (request.items.isEmpty()) {
        if (!request.notes.isEmpty()) {
            ConsoleOutput console;
            for (const QString& line : request.notes) console.log_line(line);
            return kExitUsage;
        }
        throw UsageError(request.kind == BatchKind::Documents
                             ? QStringLiteral("nothing to convert: no PDF, DOCX, DOC or TXT "
                                              "file in the given paths")
                             : QStringLiteral("nothing to convert: no PNG, JPEG, BMP, TIFF "
                                              "or WebP image in the given paths"));
    }
    PlannedBatch planned = plan_batch(request);
    if (!planned.plan) {
        std::fprintf(stderr, "lanxu-docconv-cli: %s\n", planned.refusal.toUtf8().constData());
        return kExitUsage;
    }

    // The files skipped for their existing output are reported before the batch begins.
    if (report) {
        for (const DoneItem& item : planned.plan->done_items) {
            FileResult skipped;
            skipped.source = item.source;
            skipped.outcome = FileOutcome::Skipped;
            skipped.output = item.output;
            skipped.message = QStringLiteral("已有输出");
            report->write(skipped);
        }
    }
    // The job runs on the thread pool; its signals arrive here queued, in order, and are
    // printed on this thread until `finished`, which is always the last.
    const std::shared_ptr<BatchJob> job = make_batch_job(std::move(*planned.plan));
    ConsoleOutput console;
    QEventLoop loop;
    QString last_status;
    // From the first interrupt on, the status line says "正在停止…" until the final status:
    // the job's later lines (the next page of an OCR) are not printed.
    bool stopping = false;
    BatchResult result;
    QObject::connect(job.get(), &BatchJob::logLine, &loop,
                     [&](const QString& line) { console.log_line(line); });
    QObject::connect(job.get(), &BatchJob::statusChanged, &loop,
                     [&](const QString& text, std::optional<double> progress) {
                         last_status = text;
                         if (!stopping) console.status(text, progress);
                     });
    if (report) {
        // A report that stops taking lines is said once; the batch goes on.
        QObject::connect(job.get(), &BatchJob::fileFinished, &loop,
                         [&report, failed = false](const FileResult& r) mutable {
                             if (failed) return;
                             try {
                                 report->write(r);
                             } catch (const std::exception& e) {
                                 failed = true;
                                 std::fprintf(stderr, "lanxu-docconv-cli: %s\n",
                                              error_text(e).toUtf8().constData());
                             }
                         });
    }
    QObject::connect(job.get(), &BatchJob::progressChanged, &loop,
                     [&](double percent) { console.progress(percent); });
    QObject::connect(job.get(), &BatchJob::finished, &loop, [&](const BatchResult& r) {
        result = r;
        // The status sent just before `finished` is the batch's final text.
        console.final_status(last_status);
        loop.quit();
    });

    // A first interrupt asks the job to stop and says so on the status line at once.
    const InterruptWatcher watcher([job, &loop, &console, &stopping] {
        job->request_stop();
        QMetaObject::invokeMethod(
            &loop,
            [&console, &stopping] {
                stopping = true;
                console.status(stopping_status_text());
            },
            Qt::QueuedConnection);
    });
    BatchJob::start(job);
    loop.exec();
    QThreadPool::globalInstance()->waitForDone();

    if (result.stopped || watcher.interrupted()) return kInterruptedExitCode;
    return result.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace lx::cli
