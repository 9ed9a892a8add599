#include "cli/report_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "common/errors.h"

namespace lx::cli {

QString outcome_name(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::Done:
            return QStringLiteral("done");
        case FileOutcome::Skipped:
            return QStringLiteral("skipped");
        case FileOutcome::Failed:
            return QStringLiteral("failed");
        case FileOutcome::Cut:
        case FileOutcome::Cancelled:
            break;
    }
    return QStringLiteral("cut");
}

QByteArray report_line(const FileResult& result) {
    QJsonObject line;
    line.insert(QStringLiteral("source"), result.source);
    line.insert(QStringLiteral("output"),
                result.output.isEmpty()
                    ? QString()
                    : QDir::toNativeSeparators(QFileInfo(result.output).absoluteFilePath()));
    line.insert(QStringLiteral("outcome"), outcome_name(result.outcome));
    line.insert(QStringLiteral("pages"), result.pages);
    line.insert(QStringLiteral("ocr_engine"), result.ocr_engine);
    // Milliseconds are enough for a file's time, and keep the lines short.
    line.insert(QStringLiteral("seconds"), std::round(result.seconds * 1000.0) / 1000.0);
    line.insert(QStringLiteral("message"), result.message);
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

ReportWriter::ReportWriter(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        throw Error(QStringLiteral("无法写入报告文件：%1（%2）")
                        .arg(QDir::toNativeSeparators(path), file_.errorString()));
    }
}

void ReportWriter::write(const FileResult& result) {
    const QByteArray line = report_line(result);
    if (file_.write(line) != line.size()) {
        throw Error(QStringLiteral("无法写入报告文件：%1（%2）")
                        .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString()));
    }
}

}  // namespace lx::cli
