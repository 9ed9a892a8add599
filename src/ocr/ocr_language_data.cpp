#include "ocr/ocr_language_data.h"

#include <QHash>
#include <mutex>

#include "common/process.h"
#include "common/text.h"

namespace lx {

std::optional<QStringList> installed_ocr_languages(const ToolPaths& tools) {
    if (!tools.tesseract) return std::nullopt;
    QStringList args{QStringLiteral("--list-langs")};
    if (tools.tessdata) args << QStringLiteral("--tessdata-dir") << *tools.tessdata;
    const ProcessResult run = run_process(*tools.tesseract, args);
    if (!run.started || run.crashed || run.exit_code != 0) return std::nullopt;
    // A header line ("List of available languages in ... (3):"), on either stream, then one
    // language a line.
    QStringList languages;
    bool listed = false;
    for (const QString& raw : split_lines(QString::fromUtf8(run.std_err + '\n' + run.std_out))) {
        const QString line = trim_ws(raw);
        if (line.startsWith(QStringLiteral("List of available languages"))) {
            listed = true;
        } else if (listed && !line.isEmpty() && !line.contains(QLatin1Char(' '))) {
            languages.append(line);
        }
    }
    if (!listed) return std::nullopt;
    return languages;
}

bool ocr_orientation_available(const ToolPaths& tools) {
    if (!tools.tesseract) return false;
    static std::mutex mutex;
    static QHash<QString, bool> known;  // by Tesseract and tessdata folder
    const QString key = *tools.tesseract + QLatin1Char('\n') + tools.tessdata.value_or(QString());
    {
        const std::lock_guard lock(mutex);
        if (known.contains(key)) return known.value(key);
    }
    const std::optional<QStringList> installed = installed_ocr_languages(tools);
    const bool available = installed && installed->contains(QStringLiteral("osd"));
    const std::lock_guard lock(mutex);
    known.insert(key, available);
    return available;
}

std::optional<QString> missing_ocr_language_message(const QString& lang,
                                                    const QStringList& installed) {
    QStringList missing;
    for (const QString& part : lang.split(QLatin1Char('+'))) {
        const QString code = trim_ws(part);
        if (!code.isEmpty() && !installed.contains(code) && !missing.contains(code)) {
            missing.append(code);
        }
    }
    if (missing.isEmpty()) return std::nullopt;
    QStringList offered = installed;
    offered.removeAll(QStringLiteral("osd"));
    offered.sort();
    return QStringLiteral("缺少 OCR 语言数据：%1。已安装：%2")
        .arg(missing.join(QStringLiteral(", ")),
             offered.isEmpty() ? QStringLiteral("无") : offered.join(QStringLiteral(", ")));
}

}  // namespace lx
