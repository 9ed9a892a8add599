#include "engine/batch_job.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>

#include "common/errors.h"
#include "common/file_names.h"
#include "common/os_error_text.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "engine/batch_header.h"
#include "engine/output_files.h"
#include "engine/output_folder.h"
#include "engine/routes.h"
#include "formats/office/office_session.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/pdf_text_layers.h"
#include "formats/text/text_file.h"
#include "ocr/ocr_notes.h"
#include "ocr/ocr_queue.h"
#include "ocr/page_prefetch.h"
#include "ocr/tesseract_runner.h"

namespace lx {

namespace {

QByteArray read_whole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法读取文件：%1（%2）")
                        .arg(QDir::toNativeSeparators(path), os_error_text(file.errorString())));
    }
    return file.readAll();
}

QString counts_text(const BatchPlan& plan, const BatchResult& r) {
    QString text =
        plan.kind == BatchKind::Documents
            ? QStringLiteral("成功 %1，跳过 %2，失败 %3").arg(r.done).arg(r.skipped).arg(r.failed)
            : QStringLiteral("成功 %1，失败 %2").arg(r.done).arg(r.failed);
    if (r.cut > 0) text += QStringLiteral("，未完成 %1").arg(r.cut);
    return text;
}

}  // namespace

BatchJob::BatchJob(BatchPlan plan, QObject* parent) : QObject(parent), plan_(std::move(plan)) {
    if (plan_.sources.size() != plan_.items.size()) plan_.sources = classify_sources(plan_.items);
}

void BatchJob::request_stop() {
    stop_.set();
}

void BatchJob::start(const std::shared_ptr<BatchJob>& job) {
    job->running_.store(true, std::memory_order_release);
    // The job takes no events; without a thread of its own it may be released on whichever
    // thread drops the last reference, the pool's or the front end's.
    job->moveToThread(nullptr);
    QThreadPool::globalInstance()->start([job] { job->run(); });
}

void BatchJob::run() {
    running_.store(true, std::memory_order_release);
    BatchResult result;
    result.skipped = plan_.refused_paths;
    try {
        if (plan_.kind == BatchKind::Documents) {
            run_documents(result);
        } else {
            run_images(result);
        }
    } catch (const std::exception& e) {
        // A failure outside any one file (out of memory, say): logged, and the batch still
        // ends with its final status and `finished`.
        Q_EMIT logLine(QStringLiteral("[错误] %1").arg(escape_controls(error_text(e))));
    } catch (...) {
        Q_EMIT logLine(QStringLiteral("[错误] 未知错误"));
    }
    finish(result);
    running_.store(false, std::memory_order_release);
    Q_EMIT finished(result);
}

bool BatchJob::begin(const QStringList& header) {
    for (const QString& line : header) Q_EMIT logLine(line);
    for (const QString& line : plan_.notes) Q_EMIT logLine(line);
    if (plan_.folder_error) {
        Q_EMIT logLine(QStringLiteral("[错误] ") + output_folder_refusal(plan_));
        return false;
    }
    remove_stale_output_temps(plan_.out_dir);
    // The kept subfolders of files skipped for their output are never visited by the loop;
    // a run killed while writing there may have left its temporary file.
    for (const DoneItem& done : plan_.done_items) {
        const QString folder = QFileInfo(done.output).path();
        if (!swept_.contains(folder)) {
            swept_.insert(folder);
            remove_stale_output_temps(folder);
        }
    }
    return true;
}

void BatchJob::finish(BatchResult& result) {
    // Read once: the final text, its progress and the result agree on whether it was stopped.
    result.stopped = stop_.is_set();
    // After a stop the bar keeps the share of the work done; otherwise the batch is complete.
    Q_EMIT statusChanged(QStringLiteral("完成：") + counts_text(plan_, result) +
                             (result.stopped ? QStringLiteral("（已停止）") : QString()),
                         result.stopped ? std::nullopt : std::optional<double>(100.0));
}

QString BatchJob::output_folder_of(const QString& src, bool* made) {
    const QString sub = plan_.subfolders.value(src);
    if (sub.isEmpty()) return plan_.out_dir;
    const QString folder = QDir(plan_.out_dir).filePath(QDir::fromNativeSeparators(sub));
    const bool existed = QFileInfo(folder).isDir();
    if (const std::optional<QString> why = make_output_folder(folder)) {
        throw Error(QStringLiteral("%1（%2）").arg(output_folder_error_text(folder), *why));
    }
    if (made != nullptr) *made = !existed;
    if (!swept_.contains(folder)) {
        swept_.insert(folder);
        if (existed) remove_stale_output_temps(folder);
    }
    return folder;
}

void BatchJob::remove_made_folders(const QString& folder) const {
    const QString top = QDir::cleanPath(QDir(plan_.out_dir).absolutePath());
    QString at = QDir::cleanPath(QDir(folder).absolutePath());
    while (at != top && at.startsWith(top + QLatin1Char('/')) && QDir().rmdir(at)) {
        at = QFileInfo(at).path();
    }
}

QString BatchJob::shown_name_of(const QString& src) const {
    const QString name = file_name_of(src);
    const QString sub = plan_.subfolders.value(src);
    if (sub.isEmpty()) return escape_controls(name);
    return escape_controls(QDir::fromNativeSeparators(sub) + QLatin1Char('/') + name);
}

void BatchJob::record(BatchResult& r, FileResult result) {
    if (result.shown.isEmpty()) result.shown = shown_name_of(result.source);
    switch (result.outcome) {
        case FileOutcome::Done:
            ++r.done;
            break;
        case FileOutcome::Skipped:
            ++r.skipped;
            break;
        case FileOutcome::Failed:
            ++r.failed;
            break;
        case FileOutcome::Cut:
            ++r.cut;
            break;
        case FileOutcome::Cancelled:
            ++r.cut;
            ++r.cut_unsaved;
            break;
    }
    Q_EMIT logLine(file_result_line(result));
    Q_EMIT fileFinished(result);
}

double BatchJob::percent(double files_done) const {
    const auto total = static_cast<double>(std::max<qsizetype>(plan_.items.size(), 1));
    return files_done / total * 100.0;
}

void BatchJob::for_each_file(BatchResult& r, const Convert& convert,
                             const std::function<void(qsizetype index)>& look_ahead) {
    const qsizetype total = plan_.items.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (stop_.is_set()) break;
        if (look_ahead) look_ahead(i);
        const QString& src = plan_.items[i];
        const QString name = file_name_of(src);
        const QString shown = shown_name_of(src);
        current_ = i + 1;
        current_name_ = shown;
        cut_share_ = 0.0;
        Q_EMIT statusChanged(QStringLiteral("处理 %1/%2: %3").arg(i + 1).arg(total).arg(shown),
                             percent(static_cast<double>(i)));
        QElapsedTimer clock;
        clock.start();
        std::optional<FileResult> result;
        try {
            result = convert(i, src, name);
        } catch (const Stopped&) {
            // A stop ended work that leaves nothing to keep.
            result.emplace();
            result->outcome = FileOutcome::Cancelled;
            result->message = QStringLiteral("转换已取消，未保存输出");
        } catch (const std::exception& e) {
            result.emplace();
            result->outcome = FileOutcome::Failed;
            result->message = error_text(e);
        }
        bool cut = false;
        if (result) {
            result->index = i;
            result->source = src;
            result->kind = plan_.sources[i].kind;
            result->shown = shown;
            result->seconds = static_cast<double>(clock.elapsed()) / 1000.0;
            cut = result->outcome == FileOutcome::Cut || result->outcome == FileOutcome::Cancelled;
            record(r, *std::move(result));
        }
        Q_EMIT progressChanged(percent(static_cast<double>(i) + (cut ? cut_share_ : 1.0)));
    }
}

void BatchJob::page_status(int k, int count, int page_count) {
    const double done = static_cast<double>(current_ - 1) + static_cast<double>(k - 1) / count;
    // "OCR 第 1/1 页，共 3 页": the one scanned page of a three-page PDF.
    const QString of =
        page_count > count ? QStringLiteral("，共 %1 页").arg(page_count) : QString();
    Q_EMIT statusChanged(QStringLiteral("处理 %1/%2: %3（OCR 第 %4/%5 页%6）")
                             .arg(QString::number(current_), QString::number(plan_.items.size()),
                                  current_name_, QString::number(k), QString::number(count), of),
                         percent(done));
}

void BatchJob::cut_at(int pages_done, int page_count) {
    cut_share_ = page_count > 0 ? static_cast<double>(pages_done) / page_count : 0.0;
}

void BatchJob::run_documents(BatchResult& r) {
    if (!begin(document_batch_header(plan_.target, plan_.out_dir))) {
        r.failed = static_cast<int>(plan_.items.size());
        return;
    }
    RouteContext ctx(plan_);
    ctx.log_sink = [this](const QString& line) { Q_EMIT logLine(line); };
    ctx.name_of = [this](const QString& path) { return shown_name_of(path); };
    ctx.stop = &stop_;
    ctx.on_ocr_page = [this](int k, int count, int page_count) {
        page_status(k, count, page_count);
    };
    ctx.on_cut = [this](int done, int count) { cut_at(done, count); };
    // One LibreOffice for the batch, started by the first file that needs it; the files it
    // will convert are announced in order, so that it can take them in groups.
    std::optional<OfficeSession> office;
    if (plan_.tools.soffice) {
        office.emplace(*plan_.tools.soffice);
        office->set_notice_sink(ctx.log_sink);
        ctx.office = &*office;
        for (const SourceInfo& source : plan_.sources) {
            if (const auto to = office_target(source.kind, plan_.target, plan_.keep_layout)) {
                office->expect(source.path, *to, doc_kind_of(source.kind));
            }
        }
    }
    // One OCR queue across the PDFs: while a scan waits for its last pages, the first pages of
    // the next ones are started (not for searchable PDFs, whose layers are per file).
    std::optional<PagePrefetch> prefetch;
    QList<qsizetype> pdfs;  // the items that are PDFs
    if (plan_.jobs > 1 && plan_.target != Target::Pdf) {
        prefetch.emplace(plan_.tools, plan_.ocr_lang, plan_.dpi, [this](const QString& pdf) {
            return plan_.force_ocr || is_blank(extract_pdf_text_by_mupdf(pdf, &stop_));
        });
        ctx.prefetch = &*prefetch;
        for (qsizetype i = 0; i < plan_.sources.size(); ++i) {
            if (plan_.sources[i].kind == SourceKind::Pdf) pdfs << i;
        }
    }
    for_each_file(r, [&](qsizetype index, const QString& src, const QString&) {
        if (prefetch) {
            QStringList after;  // enough PDFs ahead to fill every slot
            for (const qsizetype i : pdfs) {
                if (i > index && after.size() < plan_.jobs) after << plan_.items[i];
            }
            prefetch->begin_file(plan_.sources[index].kind == SourceKind::Pdf ? src : QString(),
                                 after);
        }
        bool made = false;
        SourceFile file = SourceFile::at(plan_.sources[index], output_folder_of(src, &made));
        file.shown = ctx.shown_name(src);
        // A file that writes nothing (skipped, failed, cancelled) leaves no subfolder behind.
        auto unmake = qScopeGuard([&] {
            if (made) remove_made_folders(file.out_dir);
        });
        FileResult result = convert_file(ctx, plan_.target, file);
        if (!result.output.isEmpty()) unmake.dismiss();
        return std::optional<FileResult>(std::move(result));
    });
}

void BatchJob::run_images(BatchResult& r) {
    if (!begin(image_batch_header(plan_.out_dir))) {
        r.failed = static_cast<int>(plan_.items.size());
        return;
    }
    const bool pdf = plan_.target == Target::Pdf;
    // Each image's PDF waits here until it is saved or merged.
    const ScratchDir pdf_dir(QStringLiteral("lx_imgpdfs"));
    const auto pdf_of = [&](qsizetype index) {
        return pdf_dir.file_path(QStringLiteral("%1.pdf").arg(index));
    };
    // Up to `jobs` images are recognised ahead; their results are taken in list order.
    OrderedOcrQueue queue;
    QueueFeeder feeder(queue, plan_.items.size(), plan_.jobs, [&](qsizetype i) {
        return [this, pdf, src = plan_.items[i], to = pdf_of(i)](const StopFlag& cancel) {
            return pdf ? ocr_image_to_pdf(plan_.tools, src, plan_.ocr_lang, to, &cancel)
                       : ocr_image_to_text(plan_.tools, src, plan_.ocr_lang, &cancel);
        };
    });
    const auto look_ahead = [&](qsizetype index) { feeder.feed_for(index); };
    QStringList merged;                // the PDFs of the images done, in list order
    QList<FileResult> merged_results;  // theirs, sent once the merged PDF is written
    for_each_file(
        r,
        [&](qsizetype index, const QString& src, const QString& name) {
            const QString page_pdf = pdf_of(index);
            const QString text = queue.take();
            for (const QString& note : take_ocr_notes()) {
                Q_EMIT logLine(QStringLiteral("[INFO] %1：%2")
                                   .arg(escape_controls(name), escape_controls(note)));
            }
            QString out;
            const QString folder = plan_.merge_pdf ? plan_.out_dir : output_folder_of(src);
            if (!pdf) {
                out = save_new_output(folder, base_name_of(name), QStringLiteral("txt"),
                                      [&](const QString& temp) { write_text_file(temp, text); });
            } else if (!plan_.merge_pdf) {
                out = save_new_output(
                    folder, base_name_of(name), QStringLiteral("pdf"),
                    [&](const QString& temp) { write_file_bytes(temp, read_whole(page_pdf)); });
            }
            if (is_blank(text)) {
                Q_EMIT logLine(QStringLiteral("[WARN] %1 未识别到文字").arg(shown_name_of(src)));
            }
            FileResult result;
            result.index = index;
            result.source = src;
            result.kind = SourceKind::Image;
            result.outcome = FileOutcome::Done;
            result.output = out;
            result.pages = 1;
            result.ocr_engine = QStringLiteral("tesseract");
            if (plan_.merge_pdf) {
                merged.append(page_pdf);
                merged_results.append(std::move(result));
                return std::optional<FileResult>();
            }
            if (pdf) result.note = QStringLiteral("（可搜索 PDF）");
            return std::optional<FileResult>(std::move(result));
        },
        look_ahead);
    if (!merged.isEmpty()) write_merged_pdf(merged, std::move(merged_results), r);
}

void BatchJob::write_merged_pdf(const QStringList& pdfs, QList<FileResult> images, BatchResult& r) {
    const QString base = QStringLiteral("图片OCR合并");
    const auto join = [&](const QString& temp) { join_pdf_pages(pdfs, temp); };
    // The images' own results follow the merged file's line, in list order: each names the
    // merged file as its output, or fails with its error.
    QString line;
    QString out;
    QString error;
    try {
        if (current_ == plan_.items.size()) {
            out = save_new_output(plan_.out_dir, base, QStringLiteral("pdf"), join);
            line = QStringLiteral("[OK] 合并 %1 张图片 -> %2（可搜索 PDF）")
                       .arg(QString::number(pdfs.size()), escape_controls(file_name_of(out)));
        } else {
            // A stop cut the batch short: the merged file holds only the images done so far.
            out = save_new_output(plan_.out_dir, base + QStringLiteral("（未完成）"),
                                  QStringLiteral("pdf"), join);
            line = QStringLiteral("[停止] %1.pdf -> %2：已合并 %3/%4 张图片")
                       .arg(base, escape_controls(file_name_of(out)), QString::number(pdfs.size()),
                            QString::number(plan_.items.size()));
        }
    } catch (const std::exception& e) {
        // Without the merged file none of the images reached the output.
        error = error_text(e);
        line = QStringLiteral("[错误] %1.pdf -> %2").arg(base, escape_controls(error));
    }
    Q_EMIT logLine(line);
    for (FileResult& image : images) {
        if (error.isEmpty()) {
            image.output = out;
        } else {
            image.outcome = FileOutcome::Failed;
            image.message = error;
        }
        if (image.shown.isEmpty()) image.shown = shown_name_of(image.source);
        (image.outcome == FileOutcome::Done ? r.done : r.failed) += 1;
        Q_EMIT fileFinished(image);
    }
}

std::shared_ptr<BatchJob> make_batch_job(BatchPlan plan) {
    return std::make_shared<BatchJob>(std::move(plan));
}

QString stopping_status_text() {
    return QStringLiteral("正在停止…");
}

}  // namespace lx
