#include "cli/tools_report.h"

#include <QDir>

#include "common/tool_paths.h"

namespace lx::cli {

namespace {

QString line(const char* label, const std::optional<QString>& value) {
    return QStringLiteral("%1: %2").arg(QLatin1String(label), value
                                                                  ? QDir::toNativeSeparators(*value)
                                                                  : QStringLiteral("NOT FOUND"));
}

}  // namespace

QStringList tools_report(const ToolPaths& tools) {
    return {line("Tesseract", tools.tesseract), line("tessdata", tools.tessdata),
            line("Poppler", tools.poppler_bin), line("LibreOffice", tools.soffice),
            line("PaddleOCR models", tools.ppocr_models)};
}

}  // namespace lx::cli
