#include "ocr/ocr_language_data.h"

#include <QHash>
#include <mutex>

#include "common/process.h"
#include "common/text.h"
#include "ocr/ocr_language.h"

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

namespace {

std::mutex orientation_mutex;
QHash<QString, bool> orientation_known;  // by Tesseract and tessdata folder

QString tools_key(const ToolPaths& tools) {
    return *tools.tesseract + QLatin1Char('\n') + tools.tessdata.value_or(QString());
}

}  // namespace

void remember_ocr_languages(const ToolPaths& tools, const QStringList& installed) {
    if (!tools.tesseract) return;
    const std::lock_guard lock(orientation_mutex);
    orientation_known.insert(tools_key(tools), installed.contains(QStringLiteral("osd")));
}

bool ocr_orientation_available(const ToolPaths& tools) {
    if (!tools.tesseract) return false;
    const QString key = tools_key(tools);
    {
        const std::lock_guard lock(orientation_mutex);
        if (orientation_known.contains(key)) return orientation_known.value(key);
    }
    const std::optional<QStringList> installed = installed_ocr_languages(tools);
    const bool available = installed && installed->contains(QStringLiteral("osd"));
    const std::lock_guard lock(orientation_mutex);
    orientation_known.insert(key, available);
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
    const auto shown = [](const QStringList& codes) {
        QStringList names;
        for (const QString& code : codes) names.append(ocr_language_display_name(code));
        return names.join(QStringLiteral("、"));
    };
    QStringList packages;
    for (const QString& code : missing) {
        // Debian names the data packages after the codes, with "-" for "_".
        packages.append(QStringLiteral("tesseract-ocr-") +
                        QString(code).toLower().replace(QLatin1Char('_'), QLatin1Char('-')));
    }
    return QStringLiteral(
               "缺少 OCR 语言数据：%1。已安装：%2。安装方法：Debian/Ubuntu 运行 "
               "sudo apt install %3；Windows 重新运行 Tesseract 安装程序，在语言页"
               "勾选所需语言。")
        .arg(shown(missing), offered.isEmpty() ? QStringLiteral("无") : shown(offered),
             packages.join(QLatin1Char(' ')));
}

}  // namespace lx
