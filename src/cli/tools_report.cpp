#include "cli/tools_report.h"

#include <QDir>

#include "common/startup_values.h"

namespace lx::cli {

namespace {

QString line(const char* label, const std::optional<QString>& value) {
    return QStringLiteral("%1: %2").arg(QLatin1String(label), value
                                                                  ? QDir::toNativeSeparators(*value)
                                                                  : QStringLiteral("NOT FOUND"));
}

}  // namespace

QStringList tools_report() {
    return {line("Tesseract", TESSERACT_CMD), line("tessdata", TESSDATA_DIR),
            line("Poppler", POPLER_BIN), line("LibreOffice", SOFFICE_CMD)};
}

}  // namespace lx::cli
