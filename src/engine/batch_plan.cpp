#include "engine/batch_plan.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/file_names.h"
#include "common/text.h"
#include "ocr/ocr_language.h"
#include "ocr/ocr_language_data.h"
#include "ocr/ocr_queue.h"

namespace lx {

namespace {

bool has_pdf(const QStringList& items) {
    return std::any_of(items.begin(), items.end(), [](const QString& item) {
        return extension_of(file_name_of(item)) == QLatin1String(".pdf");
    });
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

std::optional<QString> make_output_folder(const QString& folder) {
    const QFileInfo link(folder);
    if (link.isSymLink() && !link.exists()) {
        // The system would only say "File exists" for a link to nowhere.
        return QStringLiteral("它是一个链接，指向的位置不存在：%1")
            .arg(QDir::toNativeSeparators(link.symLinkTarget()));
    }
    std::error_code error;
    const std::filesystem::path path(folder.toStdU16String());
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error)) return std::nullopt;
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return QString::fromLocal8Bit(error.message());
}

QString output_folder_error_text(const QString& folder) {
    return QStringLiteral("无法创建输出目录：%1").arg(QDir::toNativeSeparators(folder));
}

std::optional<QString> check_request(const BatchRequest& request) {
    if (request.items.isEmpty()) return kind_info(request.kind).empty_list_text;
    if (trim_ws(request.out_dir).isEmpty()) return QStringLiteral("请设置输出目录");
    if (request.kind == BatchKind::Documents) {
        // A DPI that is no number is the one slip the window forgives (plan_batch says so and
        // uses the default). A number out of range would give unreadable or gigantic pages.
        const std::optional<int> dpi = parse_dpi(request.dpi_text);
        if (dpi && (*dpi < kMinDpi || *dpi > kMaxDpi)) {
            return QStringLiteral("DPI 应在 %1 到 %2 之间（当前为 %3）")
                .arg(QString::number(kMinDpi), QString::number(kMaxDpi),
                     escape_controls(trim_ws(request.dpi_text)));
        }
    }
    return std::nullopt;
}

PlannedBatch plan_batch(const BatchRequest& request) {
    if (std::optional<QString> refusal = check_request(request)) {
        return {std::nullopt, std::move(*refusal)};
    }
    const BatchKindInfo& info = kind_info(request.kind);
    BatchPlan plan;
    plan.out_dir = trim_ws(request.out_dir);
    plan.kind = request.kind;
    plan.items = request.items;
    plan.target = request.target;
    plan.notes = request.notes;
    plan.refused_paths = request.refused_paths;
    plan.tools = request.tools;
    plan.jobs = request.jobs > 0 ? request.jobs : default_ocr_jobs();
    plan.ocr_lang = normalize_ocr_lang(request.lang.value_or(info.default_language));
    const bool documents = request.kind == BatchKind::Documents;
    plan.force_ocr = documents && request.force_ocr;
    plan.extract_images = documents && request.extract_images && request.target == Target::Txt;
    plan.merge_pdf = !documents && request.merge_pdf && request.target == Target::Pdf;
    if (request.keep_folders && !plan.merge_pdf) plan.subfolders = request.subfolders;
    if (documents && request.target == Target::Pdf && request.keep_layout) {
        plan.keep_layout = plan.tools.soffice.has_value();
        if (!plan.keep_layout) {
            plan.notes.append(QStringLiteral(
                "[WARN] 未找到 LibreOffice：Word 文档转 PDF 不能保留原版式，按文本渲染"));
        }
    }
    if (documents) {
        const std::optional<int> dpi = parse_dpi(request.dpi_text);
        if (!dpi) {
            plan.notes.append(
                QStringLiteral("[WARN] DPI 不是数字（%1），按 %2 处理")
                    .arg(escape_controls(trim_ws(request.dpi_text)), QString::number(kDefaultDpi)));
        }
        plan.dpi = dpi.value_or(kDefaultDpi);
    }

    // OCR is certain for images and for PDFs under forced OCR: a language without data refuses
    // the batch. Elsewhere it may never be needed; a file that needs it fails on its own.
    const bool may_ocr = !documents || has_pdf(plan.items);
    const OcrEngineChoice engine = choose_ocr_engine(request.ocr_engine, plan.ocr_lang, plan.tools);
    plan.ocr_engine = engine.engine;
    if (may_ocr && !engine.warning.isEmpty()) plan.notes.append(engine.warning);
    // Tesseract's language data is needed with PaddleOCR too: it reads the pages PaddleOCR fails
    // on.
    if (may_ocr) {
        if (const std::optional<QStringList> installed = installed_ocr_languages(plan.tools)) {
            plan.missing_language = missing_ocr_language_message(plan.ocr_lang, *installed);
        }
        const bool certain = !documents || plan.force_ocr;
        if (plan.missing_language && certain) return {std::nullopt, *plan.missing_language};
    }

    plan.folder_error = make_output_folder(plan.out_dir);
    return {std::move(plan), QString()};
}

}  // namespace lx
