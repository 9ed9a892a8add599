#include "cli/batch_run.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThreadPool>
#include <cstdio>

#include "cli/console_output.h"
#include "cli/interrupt_watcher.h"
#include "common/text.h"
#include "engine/batch_job.h"
#include "engine/batch_request.h"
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

// The request for the given paths, with "[跳过]" notes for the paths that cannot be taken.
// Empty items when nothing is left to convert.
BatchRequest request_from(const CliOptions& o, const ToolPaths& tools) {
    BatchRequest r;
    r.kind = o.command == Command::Convert ? BatchKind::Documents : BatchKind::Images;
    for (const QString& path : o.paths) {
        const QString why = refusal_of(path);
        if (!why.isEmpty()) {
            r.notes << QStringLiteral("[跳过] %1 %2").arg(escape_controls(path), why);
            ++r.refused_paths;
        }
    }
    QStringList undecodable;
    r.items =
        expand_batch_paths(r.kind, o.paths, &undecodable, o.keep_folders ? &r.subfolders : nullptr);
    r.keep_folders = o.keep_folders;
    for (const QString& path : undecodable) {
        r.notes << QStringLiteral("[跳过] %1 文件名不是有效的 UTF-8 编码，无法打开")
                       .arg(escape_controls(path));
        ++r.refused_paths;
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
    r.ocr_engine = o.engine;
    if (!r.items.isEmpty())
        r.out_dir = o.out ? *o.out : default_output_folder(r.kind, r.items, r.target);
    return r;
}

}  // namespace

int run_batch(const CliOptions& o, const ToolPaths& tools) {
    const BatchRequest request = request_from(o, tools);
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

    // The job runs on the thread pool; its signals arrive here queued, in order, and are
    // printed on this thread until `finished`, which is always the last.
    const std::shared_ptr<BatchJob> job = make_batch_job(std::move(*planned.plan));
    ConsoleOutput console;
    QEventLoop loop;
    QString last_status;
    BatchResult result;
    QObject::connect(job.get(), &BatchJob::logLine, &loop,
                     [&](const QString& line) { console.log_line(line); });
    QObject::connect(job.get(), &BatchJob::statusChanged, &loop,
                     [&](const QString& text, std::optional<double> progress) {
                         last_status = text;
                         console.status(text, progress);
                     });
    QObject::connect(job.get(), &BatchJob::progressChanged, &loop,
                     [&](double percent) { console.progress(percent); });
    QObject::connect(job.get(), &BatchJob::finished, &loop, [&](const BatchResult& r) {
        result = r;
        // The status sent just before `finished` is the batch's final text.
        console.final_status(last_status);
        loop.quit();
    });

    // A first interrupt asks the job to stop and says so on the status line at once.
    const InterruptWatcher watcher([job, &loop, &console] {
        job->requestStop();
        QMetaObject::invokeMethod(
            &loop, [&console] { console.status(stopping_status_text()); }, Qt::QueuedConnection);
    });
    BatchJob::start(job);
    loop.exec();
    QThreadPool::globalInstance()->waitForDone();

    if (result.stopped || watcher.interrupted()) return kInterruptedExitCode;
    return result.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace lx::cli
