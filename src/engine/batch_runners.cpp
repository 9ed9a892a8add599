#include "engine/batch_runners.h"

#include <QDir>
#include <cmath>
#include <functional>

#include "common/errors.h"
#include "common/text.h"
#include "engine/new_output.h"
#include "engine/output_names.h"
#include "engine/routes.h"
#include "formats/text_file.h"
#include "ocr/ocr_language.h"
#include "ocr/tesseract_runner.h"

namespace lx {

namespace {

constexpr int kDefaultDpi = 200;

double percent(qsizetype done, qsizetype total) {
    return static_cast<double>(done) / static_cast<double>(std::max<qsizetype>(total, 1)) * 100.0;
}

// Posts the final status and the one "done" message, whatever happened before.
void finish(const BatchChannel& ch, const QString& which, const QString& counts,
            const QString& out_dir) {
    const bool stopped = ch.stop_event->is_set();
    const QString text =
        QStringLiteral("完成：") + counts + (stopped ? QStringLiteral("（已停止）") : QString());
    ch.queue->put(WorkerMessage::status(text, stopped ? ch.progress->get() : 100.0, which));
    ch.queue->put(WorkerMessage::done({ch.open_folder_after->get(), out_dir, stopped}, which));
}

// The frame both runners put around their files: the stop test before each file, its status
// line, the work itself (which throws to fail the file), its error line and its progress.
// Returns how many files failed.
int for_each_file(const QStringList& items, const QString& which, const BatchChannel& ch,
                  const std::function<void(const QString& src, const QString& name)>& convert) {
    int failed = 0;
    const qsizetype total = items.size();
    for (qsizetype i = 1; i <= total; ++i) {
        if (ch.stop_event->is_set()) break;
        const QString& src = items[i - 1];
        const QString name = file_name_of(src);
        const QString shown = escape_controls(name);
        ch.queue->put(
            WorkerMessage::status(QStringLiteral("处理 %1/%2: %3").arg(i).arg(total).arg(shown),
                                  percent(i - 1, total), which));
        try {
            convert(src, name);
        } catch (const std::exception& e) {
            ++failed;
            ch.queue->put(WorkerMessage::log(
                QStringLiteral("[错误] %1 -> %2").arg(shown, escape_controls(error_text(e))),
                which));
        }
        ch.queue->put(WorkerMessage::progress_value(percent(i, total), which));
    }
    return failed;
}

// A failure outside any one file (out of memory, say): logged, and the batch still ends with
// its final status and "done", so the window never stays busy.
void batch_error(const BatchChannel& ch, const QString& which, const std::exception& e) {
    ch.queue->put(
        WorkerMessage::log(QStringLiteral("[错误] %1").arg(escape_controls(error_text(e))), which));
}

}  // namespace

QStringList document_batch_header(const QString& target_format, const QString& out_dir) {
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始转换：目标格式 = %1  输出目录 = %2")
                .arg(target_format.toLower(),
                     escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

QStringList image_batch_header(const QString& out_dir) {
    return {QString(50, QLatin1Char('=')),
            QStringLiteral("开始图片 OCR：输出目录 = %1")
                .arg(escape_controls(QDir::toNativeSeparators(QDir(out_dir).absolutePath())))};
}

std::optional<int> parse_dpi(const QString& text) {
    const QString t = trim_ws(text);
    if (t.isEmpty()) return kDefaultDpi;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e9) return std::nullopt;
    const int whole = static_cast<int>(std::trunc(value));
    return whole == 0 ? kDefaultDpi : whole;
}

void run_conversion(const DocBatchSettings& s, const BatchChannel& ch) {
    const QString which = QStringLiteral("doc");
    int done = 0, skipped = 0, failed = 0;
    try {
        const QString lang = normalize_ocr_lang(s.lang_raw);
        const std::optional<int> parsed_dpi = parse_dpi(s.dpi_text);
        if (!parsed_dpi) {
            ch.queue->put(WorkerMessage::log(QStringLiteral("[WARN] DPI 不是数字（%1），按 %2 处理")
                                                 .arg(s.dpi_text, QString::number(kDefaultDpi)),
                                             which));
        }
        const int dpi = parsed_dpi.value_or(kDefaultDpi);
        const RouteContext ctx{*ch.queue, ch.stop_event.get()};
        failed = for_each_file(s.items, which, ch, [&](const QString& src, const QString& name) {
            const QString base = base_name_of(name);
            const QString ext = extension_of(name);
            RouteResult result = RouteResult::Skipped;
            if (s.target == QLatin1String("txt")) {
                result = convert_to_txt(ctx, src, ext, s.out_dir, base, lang, dpi, s.force_ocr,
                                        s.extract_imgs);
            } else if (s.target == QLatin1String("docx")) {
                result = convert_to_docx(ctx, src, ext, s.out_dir, base, lang, dpi, s.force_ocr);
            } else if (s.target == QLatin1String("pdf")) {
                result = convert_to_pdf(ctx, src, ext, s.out_dir, base);
            } else {
                throw Error(QStringLiteral("不支持的目标格式：%1").arg(s.target));
            }
            if (result == RouteResult::Converted) ++done;
            if (result == RouteResult::Skipped) ++skipped;  // a stopped file counts as neither
        });
    } catch (const std::exception& e) {
        batch_error(ch, which, e);
    }
    finish(ch, which,
           QStringLiteral("成功 %1，跳过 %2，失败 %3").arg(done).arg(skipped).arg(failed),
           s.out_dir);
}

void run_image_ocr(const ImageBatchSettings& s, const BatchChannel& ch) {
    const QString which = QStringLiteral("img");
    int done = 0, failed = 0;
    try {
        const QString lang = normalize_ocr_lang(s.lang_raw);
        failed = for_each_file(s.items, which, ch, [&](const QString& src, const QString& name) {
            const QString text = ocr_image_to_text(src, lang);
            const QString out =
                save_new_output(s.out_dir, base_name_of(name), QStringLiteral("txt"),
                                [&](const QString& temp) { write_text_file(temp, text); });
            if (is_blank(text)) {
                ch.queue->put(WorkerMessage::log(
                    QStringLiteral("[WARN] %1 未识别到文字").arg(escape_controls(name)), which));
            }
            ++done;
            ch.queue->put(WorkerMessage::log(
                QStringLiteral("[OK] %1 -> %2")
                    .arg(escape_controls(name), escape_controls(file_name_of(out))),
                which));
        });
    } catch (const std::exception& e) {
        batch_error(ch, which, e);
    }
    finish(ch, which, QStringLiteral("成功 %1，失败 %2").arg(done).arg(failed), s.out_dir);
}

}  // namespace lx
