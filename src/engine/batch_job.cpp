#include "engine/batch_job.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include "common/errors.h"
#include "common/file_names.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "engine/batch_request.h"
#include "engine/output_files.h"
#include "engine/routes.h"
#include "formats/office_session.h"
#include "formats/pdf_text_layers.h"
#include "formats/text_file.h"
#include "ocr/ocr_notes.h"
#include "ocr/ocr_queue.h"
#include "ocr/tesseract_runner.h"

namespace lx {

namespace {

QByteArray read_whole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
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

BatchJob::BatchJob(BatchPlan plan, QObject* parent) : QObject(parent), plan_(std::move(plan)) {}

void BatchJob::requestStop() {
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
        Q_EMIT logLine(QStringLiteral("[错误] %1（%2）")
                           .arg(escape_controls(output_folder_error_text(plan_.out_dir)),
                                *plan_.folder_error));
        return false;
    }
    remove_stale_output_temps(plan_.out_dir);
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

QString BatchJob::output_folder_of(const QString& src) const {
    const QString sub = plan_.subfolders.value(src);
    if (sub.isEmpty()) return plan_.out_dir;
    const QString folder = QDir(plan_.out_dir).filePath(QDir::fromNativeSeparators(sub));
    if (const std::optional<QString> why = make_output_folder(folder)) {
        throw Error(QStringLiteral("%1（%2）").arg(output_folder_error_text(folder), *why));
    }
    return folder;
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
        const QString shown = escape_controls(name);
        current_ = i + 1;
        current_name_ = shown;
        cut_share_ = 0.0;
        Q_EMIT statusChanged(QStringLiteral("处理 %1/%2: %3").arg(i + 1).arg(total).arg(shown),
                             percent(static_cast<double>(i)));
        bool cut = false;
        try {
            cut = convert(i, src, name);
        } catch (const std::exception& e) {
            ++r.failed;
            Q_EMIT logLine(
                QStringLiteral("[错误] %1 -> %2").arg(shown, escape_controls(error_text(e))));
        }
        if (cut) ++r.cut;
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
    RouteContext ctx;
    ctx.log_sink = [this](const QString& line) { Q_EMIT logLine(line); };
    ctx.stop = &stop_;
    ctx.tools = plan_.tools;
    ctx.ocr_lang = plan_.ocr_lang;
    ctx.dpi = plan_.dpi;
    ctx.force_ocr = plan_.force_ocr;
    ctx.extract_images = plan_.extract_images;
    ctx.keep_layout = plan_.keep_layout;
    ctx.ocr_jobs = plan_.jobs;
    ctx.missing_language = plan_.missing_language;
    ctx.on_ocr_page = [this](int k, int count, int page_count) {
        page_status(k, count, page_count);
    };
    ctx.on_cut = [this](int done, int count) { cut_at(done, count); };
    // One LibreOffice for the batch, started by the first file that needs it; the files it
    // will convert are announced in order, so that it can take them in groups.
    std::optional<OfficeSession> office;
    if (plan_.tools.soffice) {
        office.emplace(*plan_.tools.soffice);
        ctx.office = &*office;
        for (const QString& item : plan_.items) {
            const QString ext = extension_of(file_name_of(item));
            if (ext == QLatin1String(".doc") && plan_.target != Target::Pdf) {
                office->expect(item, OfficeTarget::Docx);
            } else if ((ext == QLatin1String(".doc") || ext == QLatin1String(".docx")) &&
                       plan_.target == Target::Pdf && plan_.keep_layout) {
                office->expect(item, OfficeTarget::Pdf);
            } else if (ext == QLatin1String(".doc") && plan_.target == Target::Pdf) {
                office->expect(item, OfficeTarget::Docx);
            }
        }
    }
    for_each_file(r, [&](qsizetype, const QString& src, const QString&) {
        switch (convert_file(ctx, plan_.target, SourceFile::at(src, output_folder_of(src)))) {
            case RouteResult::Converted:
                ++r.done;
                return false;
            case RouteResult::Skipped:
                ++r.skipped;
                return false;
            case RouteResult::Stopped:
                break;
            case RouteResult::Cancelled:
                ++r.cut_unsaved;
                break;
        }
        return true;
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
    qsizetype pushed = 0;
    const auto look_ahead = [&](qsizetype index) {
        for (; pushed < plan_.items.size() && pushed < index + plan_.jobs; ++pushed) {
            queue.push([this, pdf, src = plan_.items[pushed],
                        to = pdf_of(pushed)](const StopFlag& cancel) {
                return pdf ? ocr_image_to_pdf(plan_.tools, src, plan_.ocr_lang, to, &cancel)
                           : ocr_image_to_text(plan_.tools, src, plan_.ocr_lang, &cancel);
            });
        }
    };
    QStringList merged;  // the PDFs of the images done, in list order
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
                Q_EMIT logLine(QStringLiteral("[WARN] %1 未识别到文字").arg(escape_controls(name)));
            }
            ++r.done;
            if (plan_.merge_pdf) {
                merged.append(page_pdf);
                return false;
            }
            Q_EMIT logLine(QStringLiteral("[OK] %1 -> %2%3")
                               .arg(escape_controls(name), escape_controls(file_name_of(out)),
                                    pdf ? QStringLiteral("（可搜索 PDF）") : QString()));
            return false;
        },
        look_ahead);
    if (!merged.isEmpty()) write_merged_pdf(merged, r);
}

void BatchJob::write_merged_pdf(const QStringList& pdfs, BatchResult& r) {
    const QString base = QStringLiteral("图片OCR合并");
    const auto join = [&](const QString& temp) { join_pdf_pages(pdfs, temp); };
    try {
        if (current_ == plan_.items.size()) {
            const QString out = save_new_output(plan_.out_dir, base, QStringLiteral("pdf"), join);
            Q_EMIT logLine(
                QStringLiteral("[OK] 合并 %1 张图片 -> %2（可搜索 PDF）")
                    .arg(QString::number(pdfs.size()), escape_controls(file_name_of(out))));
        } else {
            // A stop cut the batch short: the merged file holds only the images done so far.
            const QString out = save_new_output(plan_.out_dir, base + QStringLiteral("（未完成）"),
                                                QStringLiteral("pdf"), join);
            Q_EMIT logLine(QStringLiteral("[停止] %1.pdf -> %2：已合并 %3/%4 张图片")
                               .arg(base, escape_controls(file_name_of(out)),
                                    QString::number(pdfs.size()),
                                    QString::number(plan_.items.size())));
        }
    } catch (const std::exception& e) {
        // Without the merged file none of the images reached the output.
        Q_EMIT logLine(
            QStringLiteral("[错误] %1.pdf -> %2").arg(base, escape_controls(error_text(e))));
        r.failed += r.done;
        r.done = 0;
    }
}

}  // namespace lx
