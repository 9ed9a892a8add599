#include "formats/office_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "common/process.h"
#include "common/scratch_dir.h"
#include "common/text.h"

namespace lx {

namespace {

// The document that keeps the instance alive between forwarded conversions. LibreOffice puts
// its lock file beside it once it is loaded, which is also the sign that the instance serves.
const QString kKeepName = QStringLiteral("lx-keep.txt");
const QString kKeepLock = QStringLiteral(".~lock.lx-keep.txt#");
constexpr int kPollMs = 50;

QString filter_of(OfficeTarget target) {
    return target == OfficeTarget::Docx ? QStringLiteral("docx:MS Word 2007 XML")
                                        : QStringLiteral("pdf:writer_pdf_Export");
}

QString suffix_of(OfficeTarget target) {
    return target == OfficeTarget::Docx ? QStringLiteral("docx") : QStringLiteral("pdf");
}

// LibreOffice's own words about a file it could not load, from the lines its instance wrote
// since `offset` in its log; empty when it said nothing of the kind.
QString said_since(const QString& log_path, qint64 offset) {
    QFile log(log_path);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset)) return {};
    QStringList said;
    for (const QByteArray& line : log.read(64 * 1024).split('\n')) {
        if (line.startsWith("Error:")) said << trim_ws(QString::fromLocal8Bit(line));
    }
    return said.join(QLatin1Char(' '));
}

}  // namespace

int office_time_limit_ms(qint64 bytes, const OfficeSessionLimits& limits) {
    const qint64 mib = (std::max<qint64>(bytes, 0) + (1 << 20) - 1) >> 20;
    return int(std::min<qint64>(limits.base_ms + mib * limits.per_mib_ms, limits.max_ms));
}

struct OfficeSession::State {
    QString soffice;
    OfficeSessionLimits limits;
    std::unique_ptr<ScratchDir> scratch;  // profile, keep document, log, copies, results
    std::unique_ptr<BackgroundProcess> office;
    int starts = 0;
    int jobs = 0;

    QString profile_arg() const {
        return QStringLiteral("-env:UserInstallation=") +
               QUrl::fromLocalFile(scratch->file_path(QStringLiteral("profile"))).toString();
    }
    QString log_path() const { return scratch->file_path(QStringLiteral("office.log")); }
    // LibreOffice's own temporary files ("lu….tmp") go into the scratch folder too, so that a
    // killed instance leaves none in the system's.
    ProcessOptions options() const {
        ProcessOptions o;
        const QString temp = QDir::toNativeSeparators(scratch->file_path(QStringLiteral("tmp")));
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) o.env.insert(QLatin1String(name), temp);
        return o;
    }

    void end_office() { office.reset(); }

    // A serving LibreOffice, started when there is none (or the last one died or was killed).
    void ensure_running(const StopFlag* stop) {
        if (office && office->running()) return;
        end_office();
        if (!scratch) scratch = std::make_unique<ScratchDir>(QStringLiteral("lx_office"));
        const QString keep = scratch->file_path(kKeepName);
        const QString lock = scratch->file_path(kKeepLock);
        QFile::remove(lock);  // a killed instance leaves its lock
        if (!QFile::exists(keep)) {
            QFile file(keep);
            if (!file.open(QIODevice::WriteOnly) || file.write("\n") != 1) {
                throw Error(QStringLiteral("无法创建临时文件：%1").arg(file.errorString()));
            }
        }
        const QStringList args{profile_arg(),
                               QStringLiteral("--headless"),
                               QStringLiteral("--norestore"),
                               QStringLiteral("--nologo"),
                               QStringLiteral("--nodefault"),
                               QStringLiteral("--nolockcheck"),
                               QDir::toNativeSeparators(keep)};
        QDir().mkpath(scratch->file_path(QStringLiteral("tmp")));
        office = std::make_unique<BackgroundProcess>(soffice, args, log_path(), options());
        ++starts;
        if (!office->started()) {
            const QString why = office->error();
            end_office();
            throw Error(QStringLiteral("无法启动 LibreOffice：%1").arg(why));
        }
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(lock)) {
            if (stop_requested(stop)) {
                end_office();
                throw ConversionStopped();
            }
            if (!office->running()) {
                end_office();
                throw Error(QStringLiteral("LibreOffice 启动后立即退出"));
            }
            if (clock.elapsed() > limits.start_ms) {
                end_office();
                throw Error(QStringLiteral("LibreOffice 启动超时（%1 秒），已终止")
                                .arg(limits.start_ms / 1000));
            }
            QThread::msleep(kPollMs);
        }
    }
};

OfficeSession::OfficeSession(QString soffice, OfficeSessionLimits limits)
    : state_(std::make_unique<State>()) {
    state_->soffice = std::move(soffice);
    state_->limits = limits;
}

OfficeSession::~OfficeSession() {
    state_->end_office();  // first: LibreOffice still writes in the scratch folder
    state_->scratch.reset();
}

int OfficeSession::starts() const {
    return state_->starts;
}

bool OfficeSession::running() const {
    return state_->office && state_->office->running();
}

QString OfficeSession::convert(const QString& source, OfficeTarget target,
                               const StopFlag* stop) {
    if (stop_requested(stop)) throw ConversionStopped();
    State& s = *state_;
    s.ensure_running(stop);

    // LibreOffice reads a copy under a plain name: no lock file beside the user's file, and no
    // file name that its command line could take for something else.
    const int job = ++s.jobs;
    const QString suffix = QFileInfo(source).suffix().toLower();
    const QString copy = s.scratch->file_path(
        QStringLiteral("in%1.%2").arg(job).arg(suffix.isEmpty() ? QStringLiteral("doc") : suffix));
    QFile original(source);
    if (!original.copy(copy)) {
        throw Error(QStringLiteral("无法读取文件：%1（%2）").arg(source, original.errorString()));
    }
    const QString out_dir = s.scratch->file_path(QStringLiteral("out%1").arg(job));
    const QString result =
        QDir(out_dir).filePath(QFileInfo(copy).completeBaseName() + '.' + suffix_of(target));
    const qint64 log_offset = QFileInfo(s.log_path()).size();

    ProcessOptions options = s.options();
    options.timeout_ms = office_time_limit_ms(QFileInfo(copy).size(), s.limits);
    options.cancel = stop;
    const ProcessResult run = run_process(s.soffice,
                                          {s.profile_arg(), QStringLiteral("--headless"),
                                           QStringLiteral("--norestore"),
                                           QStringLiteral("--nologo"),
                                           QStringLiteral("--nolockcheck"),
                                           QStringLiteral("--convert-to"), filter_of(target),
                                           QStringLiteral("--outdir"),
                                           QDir::toNativeSeparators(out_dir),
                                           QDir::toNativeSeparators(copy)},
                                          options);
    QFile::remove(copy);
    if (!run.started) {
        throw Error(QStringLiteral("无法启动 LibreOffice：%1").arg(run.error));
    }
    // The instance works on for a client that was killed: it goes too, the next file gets a
    // new one.
    if (run.cancelled) {
        s.end_office();
        throw ConversionStopped();
    }
    if (run.timed_out) {
        s.end_office();
        throw Error(QStringLiteral("LibreOffice 转换超时（%1 秒），已终止")
                        .arg(options.timeout_ms / 1000));
    }
    if (QFileInfo(result).size() > 0) return result;

    QFile::remove(result);
    QDir().rmdir(out_dir);
    if (!s.office->running()) {
        s.end_office();
        throw Error(QStringLiteral("LibreOffice 在转换此文件时意外退出"));
    }
    const QString said = said_since(s.log_path(), log_offset);
    throw Error(said.isEmpty() ? QStringLiteral("LibreOffice 无法读取此文件（文件可能已损坏）")
                               : QStringLiteral("LibreOffice 无法读取此文件（文件可能已损坏）：%1")
                                     .arg(said));
}

}  // namespace lx
