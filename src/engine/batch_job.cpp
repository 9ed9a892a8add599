#include "engine/batch_job.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <cmath>

#include "common/errors.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "engine/batch_request.h"
#include "engine/new_output.h"
#include "engine/output_names.h"
#include "engine/routes.h"
#include "formats/pdf_text_layers.h"
#include "formats/text_file.h"
#include "ocr/ocr_language.h"
#include "ocr/ocr_queue.h"
#include "ocr/tesseract_runner.h"

namespace lx {

namespace {

constexpr int kDefaultDpi = 200;

QByteArray read_whole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return file.readAll();
}

double percent(qsizetype done, qsizetype total) {
    return static_cast<double>(done) / static_cast<double>(std::max<qsizetype>(total, 1)) * 100.0;
}

}  // namespace

std::optional<int> parse_dpi(const QString& text) {
    const QString t = trim_ws(text);
    if (t.isEmpty()) return kDefaultDpi;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e9) return std::nullopt;
    const int whole = static_cast<int>(std::trunc(value));
    return whole == 0 ? kDefaultDpi : whole;
}

BatchJob::BatchJob(DocumentBatch settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {}

BatchJob::BatchJob(ImageBatch settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {}

QString BatchJob::out_dir() const {
    return std::visit([](const auto& s) { return s.out_dir; }, settings_);
}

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
    const BatchResult result = std::holds_alternative<DocumentBatch>(settings_)
                                   ? run_documents(std::get<DocumentBatch>(settings_))
                                   : run_images(std::get<ImageBatch>(settings_));
    running_.store(false, std::memory_order_release);
    Q_EMIT finished(result);
}

bool BatchJob::begin(const QStringList& header, const QStringList& notes, const QString& out_dir) {
    for (const QString& line : header) Q_EMIT logLine(line);
    for (const QString& line : notes) Q_EMIT logLine(line);
    if (const std::optional<QString> why = make_output_folder(out_dir)) {
        Q_EMIT logLine(QStringLiteral("[错误] %1（%2）")
                           .arg(escape_controls(output_folder_error_text(out_dir)), *why));
        return false;
    }
    return true;
}

void BatchJob::finish(BatchResult& result, const QString& counts) {
    // Read once: the final text, its progress and the result agree on whether it was stopped.
    result.stopped = stop_.is_set();
    // After a stop the bar keeps what it shows; otherwise the batch is complete.
    Q_EMIT statusChanged(QStringLiteral("完成：") + counts +
                             (result.stopped ? QStringLiteral("（已停止）") : QString()),
                         result.stopped ? std::nullopt : std::optional<double>(100.0));
}

int BatchJob::for_each_file(
    const QStringList& items,
    const std::function<void(const QString& src, const QString& name)>& convert,
    const std::function<void(qsizetype index)>& look_ahead) {
    int failed = 0;
    const qsizetype total = items.size();
    total_ = total;
    for (qsizetype i = 1; i <= total; ++i) {
        if (stop_.is_set()) break;
        if (look_ahead) look_ahead(i - 1);
        const QString& src = items[i - 1];
        const QString name = file_name_of(src);
        const QString shown = escape_controls(name);
        current_ = i;
        current_name_ = shown;
        Q_EMIT statusChanged(QStringLiteral("处理 %1/%2: %3").arg(i).arg(total).arg(shown),
                             percent(i - 1, total));
        try {
            convert(src, name);
        } catch (const std::exception& e) {
            ++failed;
            Q_EMIT logLine(
                QStringLiteral("[错误] %1 -> %2").arg(shown, escape_controls(error_text(e))));
        }
        Q_EMIT progressChanged(percent(i, total));
    }
    return failed;
}

void BatchJob::page_status(int k, int count) {
    const double done = static_cast<double>(current_ - 1) + static_cast<double>(k - 1) / count;
    Q_EMIT statusChanged(QStringLiteral("处理 %1/%2: %3（OCR 第 %4/%5 页）")
                             .arg(current_)
                             .arg(total_)
                             .arg(current_name_)
                             .arg(k)
                             .arg(count),
                         done / static_cast<double>(std::max<qsizetype>(total_, 1)) * 100.0);
}

BatchResult BatchJob::run_documents(const DocumentBatch& s) {
    BatchResult r;
    if (!begin(document_batch_header(s.target, s.out_dir), s.notes, s.out_dir)) {
        r.failed = static_cast<int>(s.items.size());
    } else {
        try {
            const QString lang = normalize_ocr_lang(s.lang_raw);
            const std::optional<int> parsed_dpi = parse_dpi(s.dpi_text);
            if (!parsed_dpi) {
                Q_EMIT logLine(QStringLiteral("[WARN] DPI 不是数字（%1），按 %2 处理")
                                   .arg(s.dpi_text, QString::number(kDefaultDpi)));
            }
            const int dpi = parsed_dpi.value_or(kDefaultDpi);
            RouteContext ctx{[this](const QString& line) { Q_EMIT logLine(line); }, &stop_,
                             s.tools};
            ctx.ocr_jobs = s.jobs > 0 ? s.jobs : default_ocr_jobs();
            ctx.on_ocr_page = [this](int k, int count) { page_status(k, count); };
            r.failed = for_each_file(s.items, [&](const QString& src, const QString& name) {
                const QString base = base_name_of(name);
                const QString ext = extension_of(name);
                RouteResult result = RouteResult::Skipped;
                if (s.target == QLatin1String("txt")) {
                    result = convert_to_txt(ctx, src, ext, s.out_dir, base, lang, dpi, s.force_ocr,
                                            s.extract_images);
                } else if (s.target == QLatin1String("docx")) {
                    result =
                        convert_to_docx(ctx, src, ext, s.out_dir, base, lang, dpi, s.force_ocr);
                } else if (s.target == QLatin1String("pdf")) {
                    result = convert_to_pdf(ctx, src, ext, s.out_dir, base, lang, dpi, s.force_ocr);
                } else {
                    throw Error(QStringLiteral("不支持的目标格式：%1").arg(s.target));
                }
                if (result == RouteResult::Converted) ++r.done;
                if (result == RouteResult::Skipped) ++r.skipped;  // a stopped file: neither
            });
        } catch (const std::exception& e) {
            // A failure outside any one file (out of memory, say): logged, and the batch still
            // ends with its final status and `finished`.
            Q_EMIT logLine(QStringLiteral("[错误] %1").arg(escape_controls(error_text(e))));
        }
    }
    finish(r, QStringLiteral("成功 %1，跳过 %2，失败 %3").arg(r.done).arg(r.skipped).arg(r.failed));
    return r;
}

BatchResult BatchJob::run_images(const ImageBatch& s) {
    BatchResult r;
    if (!begin(image_batch_header(s.out_dir), s.notes, s.out_dir)) {
        r.failed = static_cast<int>(s.items.size());
    } else {
        try {
            const QString lang = normalize_ocr_lang(s.lang_raw);
            const bool pdf = s.output == ImageOutput::SearchablePdf;
            // Each image's PDF waits here until it is saved or merged.
            const ScratchDir pdf_dir(QStringLiteral("lx_imgpdfs"));
            const auto pdf_of = [&](qsizetype index) {
                return pdf_dir.file_path(QStringLiteral("%1.pdf").arg(index));
            };
            // Up to `jobs` images are recognised ahead; their results are taken in list order.
            const qsizetype jobs = s.jobs > 0 ? s.jobs : default_ocr_jobs();
            OrderedOcrQueue queue;
            qsizetype pushed = 0;
            auto look_ahead = [&](qsizetype index) {
                for (; pushed < s.items.size() && pushed < index + jobs; ++pushed) {
                    queue.push([&s, &lang, pdf, src = s.items[pushed],
                                to = pdf_of(pushed)](const StopFlag& cancel) {
                        return pdf ? ocr_image_to_pdf(s.tools, src, lang, to, &cancel)
                                   : ocr_image_to_text(s.tools, src, lang, &cancel);
                    });
                }
            };
            QStringList merged;  // the PDFs of the images done, in list order
            r.failed = for_each_file(
                s.items,
                [&](const QString&, const QString& name) {
                    const QString page_pdf = pdf_of(current_ - 1);
                    const QString text = queue.take();
                    QString out;
                    if (!pdf) {
                        out = save_new_output(
                            s.out_dir, base_name_of(name), QStringLiteral("txt"),
                            [&](const QString& temp) { write_text_file(temp, text); });
                    } else if (!s.merge) {
                        out = save_new_output(s.out_dir, base_name_of(name), QStringLiteral("pdf"),
                                              [&](const QString& temp) {
                                                  write_file_bytes(temp, read_whole(page_pdf));
                                              });
                    }
                    if (is_blank(text)) {
                        Q_EMIT logLine(
                            QStringLiteral("[WARN] %1 未识别到文字").arg(escape_controls(name)));
                    }
                    ++r.done;
                    if (s.merge) {
                        merged.append(page_pdf);
                        return;
                    }
                    Q_EMIT logLine(QStringLiteral("[OK] %1 -> %2%3")
                                       .arg(escape_controls(name),
                                            escape_controls(file_name_of(out)),
                                            pdf ? QStringLiteral("（可搜索 PDF）") : QString()));
                },
                look_ahead);
            if (!merged.isEmpty()) write_merged_pdf(merged, s, r);
        } catch (const std::exception& e) {
            Q_EMIT logLine(QStringLiteral("[错误] %1").arg(escape_controls(error_text(e))));
        }
    }
    finish(r, QStringLiteral("成功 %1，失败 %2").arg(r.done).arg(r.failed));
    return r;
}

void BatchJob::write_merged_pdf(const QStringList& pdfs, const ImageBatch& s, BatchResult& r) {
    const QString base = QStringLiteral("图片OCR合并");
    const auto join = [&](const QString& temp) { join_pdf_pages(pdfs, temp); };
    try {
        if (current_ == s.items.size()) {
            const QString out = save_new_output(s.out_dir, base, QStringLiteral("pdf"), join);
            Q_EMIT logLine(
                QStringLiteral("[OK] 合并 %1 张图片 -> %2（可搜索 PDF）")
                    .arg(QString::number(pdfs.size()), escape_controls(file_name_of(out))));
        } else {
            // A stop cut the batch short: the merged file holds only the images done so far.
            const QString out = save_new_output(s.out_dir, base + QStringLiteral("（未完成）"),
                                                QStringLiteral("pdf"), join);
            Q_EMIT logLine(QStringLiteral("[停止] %1.pdf -> %2：已合并 %3/%4 张图片")
                               .arg(base, escape_controls(file_name_of(out)),
                                    QString::number(pdfs.size()), QString::number(s.items.size())));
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
