#include "formats/office_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <vector>

#include "common/process.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "formats/doc_sniff.h"

namespace lx {

namespace {

// The document that keeps the instance alive between forwarded conversions. LibreOffice puts
// its lock file beside it once it is loaded, which is also the sign that the instance serves.
const QString kKeepName = QStringLiteral("lx-keep.txt");
const QString kKeepLock = QStringLiteral(".~lock.lx-keep.txt#");
constexpr int kPollMs = 50;
// Files converted by one call: each call costs a LibreOffice client start (0.2–0.5 s), which
// a group shares. Bounded so that the first file of a group does not wait long.
constexpr size_t kGroupSize = 8;
constexpr qint64 kGroupBytes = qint64(32) << 20;
const QString kUnreadable = QStringLiteral("LibreOffice 无法读取此文件（文件可能已损坏）");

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
    struct Pending {
        QString source;
        OfficeTarget target;
        bool alone;  // its group failed: converted by itself from now on
    };
    struct Outcome {
        QString path;   // the result, or
        QString error;  // why it failed
    };

    QString soffice;
    OfficeSessionLimits limits;
    std::unique_ptr<ScratchDir> scratch;  // profile, keep document, log, copies, results
    std::unique_ptr<BackgroundProcess> office;
    int starts = 0;
    int jobs = 0;
    int served = 0;                // files handed to the running LibreOffice
    std::deque<Pending> pending;   // expected, not converted yet, in the batch's order
    QHash<QString, Outcome> done;  // converted ahead with an earlier file, not asked for yet

    static QString key_of(const QString& source, OfficeTarget target) {
        return suffix_of(target) + QLatin1Char('\n') + source;
    }
    // Group members that were not converted go back to the front of the queue, in order.
    void put_back(const std::vector<Pending>& group, bool alone) {
        for (auto it = group.rbegin(); it != group.rend() - 1; ++it) {
            pending.push_front({it->source, it->target, alone || it->alone});
        }
    }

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

    void end_office() {
        office.reset();
        served = 0;
    }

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

    // One `soffice --convert-to` call for the group, forwarded to the running instance; the
    // first member is the file asked for, whose result (or failure) is returned, the others'
    // go to `done`. When the call fails as a whole (time limit, LibreOffice died) the members
    // without a result go back to the queue to be converted one by one, and the file asked
    // for is converted alone at once.
    QString convert_group(const std::vector<Pending>& group, const StopFlag* stop) {
        const OfficeTarget target = group.front().target;
        const QString out_dir = scratch->file_path(QStringLiteral("group%1").arg(jobs + 1));
        struct Member {
            QString copy, made, result;
        };
        std::vector<Member> members;
        QStringList args{profile_arg(),
                         QStringLiteral("--headless"),
                         QStringLiteral("--norestore"),
                         QStringLiteral("--nologo"),
                         QStringLiteral("--nolockcheck"),
                         QStringLiteral("--convert-to"),
                         filter_of(target),
                         QStringLiteral("--outdir"),
                         QDir::toNativeSeparators(out_dir)};
        qint64 largest = 0;
        int copied = 0;
        for (const Pending& p : group) {
            // LibreOffice reads a copy under a plain name: no lock file beside the user's file,
            // and no file name that its command line could take for something else.
            const int job = ++jobs;
            const QString suffix = QFileInfo(p.source).suffix().toLower();
            const QString name = QStringLiteral("in%1").arg(job);
            Member m{scratch->file_path(name + '.' +
                                        (suffix.isEmpty() ? QStringLiteral("doc") : suffix)),
                     QDir(out_dir).filePath(name + '.' + suffix_of(target)),
                     scratch->file_path(QStringLiteral("out%1/").arg(job) + name + '.' +
                                        suffix_of(target))};
            QFile original(p.source);
            if (!original.copy(m.copy)) {
                const QString why =
                    QStringLiteral("无法读取文件：%1（%2）").arg(p.source, original.errorString());
                if (members.empty()) {
                    put_back(group, false);
                    throw Error(why);
                }
                done.insert(key_of(p.source, target), {QString(), why});
                m.copy.clear();
            } else {
                largest = std::max<qint64>(largest,
                                           office_time_limit_ms(QFileInfo(m.copy).size(), limits));
                ++copied;
                args << QDir::toNativeSeparators(m.copy);
            }
            members.push_back(m);
        }
        // The largest file's limit, and a little more for each other one: a file that hangs
        // holds the group no longer than that before it is tried alone.
        const qint64 time_limit = largest + qint64(copied - 1) * limits.group_member_ms;
        const qint64 log_offset = QFileInfo(log_path()).size();
        ProcessOptions options = this->options();
        options.timeout_ms =
            int(std::min<qint64>(time_limit, std::max(limits.max_ms, limits.base_ms)));
        options.cancel = stop;
        const ProcessResult run = run_process(soffice, args, options);
        served += int(members.size());
        for (const Member& m : members) {
            if (!m.copy.isEmpty()) QFile::remove(m.copy);
        }
        // Each result in a folder of its own, which the caller may remove with it.
        std::vector<bool> made(members.size(), false);
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].copy.isEmpty() || QFileInfo(members[i].made).size() == 0) continue;
            QDir().mkpath(QFileInfo(members[i].result).absolutePath());
            made[i] = QFile::rename(members[i].made, members[i].result);
        }
        QDir(out_dir).removeRecursively();

        const bool failed_as_whole =
            !run.started || run.cancelled || run.timed_out || !office->running();
        if (failed_as_whole) end_office();  // the next file gets a new LibreOffice
        std::vector<Pending> again;         // not converted, through no fault of their own
        for (size_t i = 1; i < members.size(); ++i) {
            const QString key = key_of(group[i].source, target);
            if (made[i]) {
                done.insert(key, {members[i].result, QString()});
            } else if (members[i].copy.isEmpty()) {
                continue;  // its copy failed: already in done
            } else if (!failed_as_whole) {
                done.insert(key, {QString(), kUnreadable});
            } else {
                again.push_back({group[i].source, target, !run.cancelled});
            }
        }
        pending.insert(pending.begin(), again.begin(), again.end());

        if (made[0]) return members[0].result;
        if (!run.started) throw Error(QStringLiteral("无法启动 LibreOffice：%1").arg(run.error));
        if (run.cancelled) throw ConversionStopped();
        if (failed_as_whole && group.size() > 1) {
            // Converted with others, the file asked for cannot be told from the one that hung
            // or crashed LibreOffice: it gets a LibreOffice and a time limit of its own.
            std::vector<Pending> alone{{group.front().source, target, true}};
            ensure_running(stop);
            return convert_group(alone, stop);
        }
        if (run.timed_out) {
            throw Error(QStringLiteral("LibreOffice 转换超时（%1 秒），已终止")
                            .arg(options.timeout_ms / 1000));
        }
        if (failed_as_whole) throw Error(QStringLiteral("LibreOffice 在转换此文件时意外退出"));
        const QString said = said_since(log_path(), log_offset);
        throw Error(said.isEmpty() ? kUnreadable : kUnreadable + QStringLiteral("：") + said);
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

void OfficeSession::expect(const QString& source, OfficeTarget target, bool content_checked) {
    State& s = *state_;
    const QString key = State::key_of(source, target);
    if (s.done.contains(key)) return;
    for (const State::Pending& p : s.pending) {
        if (State::key_of(p.source, p.target) == key) return;
    }
    try {
        if (!content_checked && !doc_kind_failure(sniff_doc_file(source)).isEmpty())
            return;  // refused, never converted
    } catch (const Error&) {
        return;
    }
    s.pending.push_back({source, target, false});
}

QString OfficeSession::convert(const QString& source, OfficeTarget target, const StopFlag* stop) {
    if (stop_requested(stop)) throw ConversionStopped();
    State& s = *state_;
    const QString key = State::key_of(source, target);
    if (const auto it = s.done.find(key); it != s.done.end()) {
        const State::Outcome outcome = it.value();
        s.done.erase(it);
        if (!outcome.error.isEmpty()) throw Error(outcome.error);
        return outcome.path;
    }
    // This file first, then the files expected after it, as one LibreOffice call.
    bool alone = false;
    for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
        if (State::key_of(it->source, it->target) == key) {
            alone = it->alone;
            s.pending.erase(it);
            break;
        }
    }
    std::vector<State::Pending> group{{source, target, alone}};
    qint64 bytes = QFileInfo(source).size();
    while (!alone && group.size() < kGroupSize && bytes < kGroupBytes) {
        const auto next = std::find_if(s.pending.begin(), s.pending.end(), [&](const auto& p) {
            return p.target == target && !p.alone;
        });
        if (next == s.pending.end()) break;
        bytes += QFileInfo(next->source).size();
        group.push_back(*next);
        s.pending.erase(next);
    }
    if (s.served >= s.limits.files_per_start) s.end_office();
    try {
        s.ensure_running(stop);
    } catch (...) {
        s.put_back(group, false);
        throw;
    }
    return s.convert_group(group, stop);
}

}  // namespace lx
