#include "engine/batch_plan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/file_names.h"
#include "common/os_error_text.h"
#include "common/text.h"
#include "engine/done_outputs.h"
#include "engine/output_folder.h"
#include "ocr/ocr_language.h"
#include "ocr/ocr_language_data.h"
#include "ocr/ocr_queue.h"

namespace lx {

namespace {

bool has_pdf(const QList<SourceInfo>& sources) {
    return std::any_of(sources.begin(), sources.end(),
                       [](const SourceInfo& s) { return s.kind == SourceKind::Pdf; });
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

DpiChoice choose_dpi(const QString& text) {
    const std::optional<int> dpi = parse_dpi(text);
    const QString shown = escape_controls(trim_ws(text));
    if (!dpi) {
        return {kDefaultDpi, QStringLiteral("[WARN] DPI 不是数字（%1），按 %2 处理")
                                 .arg(shown, QString::number(kDefaultDpi))};
    }
    const int usable = std::clamp(*dpi, kMinDpi, kMaxDpi);
    if (usable == *dpi) return {usable, std::nullopt};
    return {usable, QStringLiteral("[WARN] DPI 应在 %1 到 %2 之间（当前为 %3），按 %4 处理")
                        .arg(QString::number(kMinDpi), QString::number(kMaxDpi), shown,
                             QString::number(usable))};
}

std::optional<QString> check_request(const BatchRequest& request) {
    if (request.items.isEmpty()) return kind_info(request.kind).empty_list_text;
    if (trim_ws(request.out_dir).isEmpty()) return QStringLiteral("请设置输出目录");
    return std::nullopt;
}

PlannedBatch plan_batch(const BatchRequest& request) {
    if (std::optional<QString> refusal = check_request(request)) {
        return {std::nullopt, std::move(*refusal)};
    }
    const BatchKindInfo& info = kind_info(request.kind);
    BatchPlan plan;
    static_cast<BatchSettings&>(plan) = request;
    plan.out_dir = trim_ws(request.out_dir);
    plan.items = request.items;
    plan.sources = classify_sources(plan.items);
    plan.notes = request.notes;
    plan.refused_paths = request.refused_paths;
    plan.jobs = request.jobs > 0 ? request.jobs : default_ocr_jobs();
    // The language: what was picked or typed, or the kind's default, in Tesseract's codes.
    plan.ocr_lang = normalize_ocr_lang(request.lang);
    if (plan.ocr_lang.isEmpty()) plan.ocr_lang = normalize_ocr_lang(info.default_language);
    // The flags that do not apply to the kind and target are cleared.
    const bool documents = request.kind == BatchKind::Documents;
    plan.force_ocr = documents && request.force_ocr;
    plan.extract_images = documents && request.extract_images && request.target == Target::Txt;
    plan.merge_pdf = !documents && request.merge_pdf && request.target == Target::Pdf;
    if (request.keep_folders && !plan.merge_pdf) plan.subfolders = request.subfolders;
    plan.keep_layout = false;
    if (documents && request.target == Target::Pdf && request.keep_layout) {
        plan.keep_layout = plan.tools.soffice.has_value();
        if (!plan.keep_layout) {
            plan.notes.append(QStringLiteral(
                "[WARN] 未找到 LibreOffice：Word 文档转 PDF 不能保留原版式，按文本渲染"));
        }
    }
    if (documents) {
        const DpiChoice dpi = choose_dpi(request.dpi_text);
        if (dpi.warning) plan.notes.append(*dpi.warning);
        plan.dpi = dpi.dpi;
    }

    // OCR is certain for images and for PDFs under forced OCR: a language without data refuses
    // the batch. Elsewhere it may never be needed; a file that needs it fails on its own.
    const bool may_ocr = !documents || has_pdf(plan.sources);
    const OcrEngineChoice engine = choose_ocr_engine(request.ocr_engine, plan.ocr_lang, plan.tools);
    plan.ocr_engine = engine.engine;
    if (may_ocr && !engine.warning.isEmpty()) plan.notes.append(engine.warning);
    // Tesseract's language data is needed with PaddleOCR too: it reads the pages PaddleOCR fails
    // on.
    if (may_ocr) {
        plan.missing_language = unknown_ocr_language_message(plan.ocr_lang);
        // Asked once for the batch; the orientation check reads the same list.
        const std::optional<QStringList> installed =
            plan.missing_language ? std::nullopt : installed_ocr_languages(plan.tools);
        if (installed) {
            remember_ocr_languages(plan.tools, *installed);
            plan.missing_language = missing_ocr_language_message(plan.ocr_lang, *installed);
        }
        const bool certain = !documents || plan.force_ocr;
        if (plan.missing_language && certain) return {std::nullopt, *plan.missing_language};
    }

    plan.folder_error = make_output_folder(plan.out_dir);
    if (request.skip_done && !plan.folder_error) plan.done_items = take_done_items(plan);
    return {std::move(plan), QString()};
}

}  // namespace lx
