#include "cli/report_summary.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/errors.h"

namespace lx::cli {

ReportCounts merge_reports(const QStringList& files) {
    ReportCounts counts;
    QHash<QString, QString> outcome_of;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw Error(QStringLiteral("无法读取报告文件：%1（%2）")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        const QByteArray bytes = file.readAll();
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray& text = lines[i];
            // The piece after the last newline is empty, or a line a kill cut short.
            if (i == lines.size() - 1 || text.trimmed().isEmpty()) continue;
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
            const QJsonObject line = doc.object();
            const QString source = line.value(QStringLiteral("source")).toString();
            const QString outcome = line.value(QStringLiteral("outcome")).toString();
            if (error.error != QJsonParseError::NoError || !doc.isObject() || source.isEmpty() ||
                outcome.isEmpty()) {
                counts.warnings << QStringLiteral("%1:%2: 不是报告行")
                                       .arg(QDir::toNativeSeparators(path))
                                       .arg(i + 1);
                continue;
            }
            const bool resume_skip = outcome == QLatin1String("skipped") &&
                                     !line.value(QStringLiteral("output")).toString().isEmpty();
            if (resume_skip && outcome_of.contains(source)) continue;
            outcome_of.insert(source, outcome);
        }
    }
    for (const QString& outcome : std::as_const(outcome_of)) {
        if (outcome == QLatin1String("done")) {
            ++counts.done;
        } else if (outcome == QLatin1String("skipped")) {
            ++counts.skipped;
        } else if (outcome == QLatin1String("failed")) {
            ++counts.failed;
        } else {
            ++counts.cut;
        }
    }
    return counts;
}

QString counts_line(const ReportCounts& counts) {
    QString text = QStringLiteral("完成：成功 %1，跳过 %2，失败 %3")
                       .arg(counts.done)
                       .arg(counts.skipped)
                       .arg(counts.failed);
    if (counts.cut > 0) text += QStringLiteral("，未完成 %1").arg(counts.cut);
    return text;
}

}  // namespace lx::cli
