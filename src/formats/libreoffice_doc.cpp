#include "formats/libreoffice_doc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "common/errors.h"
#include "common/process.h"
#include "common/scratch_dir.h"
#include "common/temp_folder.h"
#include "common/text.h"
#include "formats/office_session.h"

namespace lx {
namespace {

// What LibreOffice said, for a message: its error stream, else its output, trimmed.
QString said(const ProcessResult& run) {
    const QByteArray& raw = run.std_err.trimmed().isEmpty() ? run.std_out : run.std_err;
    return trim_ws(QString::fromLocal8Bit(raw));
}

QString with_detail(const QString& message, const QString& detail) {
    return detail.isEmpty() ? message : message + QStringLiteral("：") + detail;
}

}  // namespace

QString new_handover_folder() {
    QTemporaryDir folder(system_temp_folder() + QStringLiteral("/lx_docx_") +
                         QString::number(QCoreApplication::applicationPid()) +
                         QStringLiteral("_XXXXXX"));
    if (!folder.isValid()) {
        throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(folder.errorString()));
    }
    folder.setAutoRemove(false);
    return folder.path();
}

QString convert_doc_to_docx_via_libreoffice(const QString& doc_path, const QString& soffice,
                                            int timeout_ms, const StopFlag* stop) {
    // Profile, source copy and LibreOffice's output live in a scratch folder removed on return;
    // only the finished DOCX moves to the folder handed to the caller.
    const ScratchDir scratch(QStringLiteral("lx_soffice"));
    const QString source = scratch.file_path(QStringLiteral("source.doc"));
    const QString out_dir = scratch.file_path(QStringLiteral("out"));
    QFile original(doc_path);
    if (!original.copy(source)) {
        throw Error(QStringLiteral("无法读取文件：%1（%2）").arg(doc_path, original.errorString()));
    }

    const QString profile =
        QUrl::fromLocalFile(scratch.file_path(QStringLiteral("profile"))).toString();
    const QStringList args{QStringLiteral("-env:UserInstallation=") + profile,
                           QStringLiteral("--headless"),
                           QStringLiteral("--norestore"),
                           QStringLiteral("--nologo"),
                           QStringLiteral("--nodefault"),
                           QStringLiteral("--nolockcheck"),
                           QStringLiteral("--convert-to"),
                           QStringLiteral("docx:MS Word 2007 XML"),
                           QStringLiteral("--outdir"),
                           QDir::toNativeSeparators(out_dir),
                           QDir::toNativeSeparators(source)};
    ProcessOptions options;
    options.timeout_ms = timeout_ms;
    options.cancel = stop;
    // LibreOffice's own temporary files too: a killed run leaves none in the system's folder.
    const QString temp = QDir::toNativeSeparators(scratch.file_path(QStringLiteral("tmp")));
    QDir().mkpath(temp);
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        options.env.insert(QLatin1String(name), temp);
    const ProcessResult run = run_process(soffice, args, options);
    if (!run.started) {
        throw Error(with_detail(QStringLiteral("无法启动 LibreOffice"), run.error));
    }
    if (run.cancelled) throw ConversionStopped();
    if (run.timed_out) {
        throw Error(QStringLiteral("LibreOffice 转换超时（%1 秒），已终止").arg(timeout_ms / 1000));
    }
    if (run.crashed || run.exit_code != 0) {
        throw Error(with_detail(
            QStringLiteral("LibreOffice 转换失败（code=%1）").arg(run.crashed ? -1 : run.exit_code),
            said(run)));
    }
    // LibreOffice ends with status 0 also when it could not load the file.
    const QString converted = QDir(out_dir).filePath(QStringLiteral("source.docx"));
    if (QFileInfo(converted).size() == 0) {
        throw Error(with_detail(QStringLiteral("LibreOffice 未能转换此文件"), said(run)));
    }

    const QString folder = new_handover_folder();
    const QString target = QDir(folder).filePath(QStringLiteral("temp.docx"));
    if (!QFile::rename(converted, target) && !QFile::copy(converted, target)) {
        QDir(folder).removeRecursively();
        throw Error(QStringLiteral("无法保存转换结果：%1").arg(target));
    }
    return target;
}

}  // namespace lx
