#include "formats/office/office_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "common/file_names.h"
#include "common/process.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "formats/office/doc_sniff.h"
#include "formats/docx/docx_package.h"
#include "formats/office/office_session_input.h"
#include "formats/office/office_session_profile.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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
// Processor time that counts as work within the idle window.
constexpr qint64 kBusyCpuMs = 100;
// The largest web page or RTF file handed to LibreOffice (it is read whole to take its local
// references out).
constexpr qint64 kMaxMarkupBytes = qint64(128) << 20;
// How long LibreOffice is given to end by itself at the session's end before it is killed.
constexpr int kGentleEndMs = 2000;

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

qint64 default_office_memory_bytes() {
    qint64 physical = 0;
#ifdef Q_OS_UNIX
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) physical = qint64(pages) * page_size;
#endif
    if (physical <= 0) return 0;
    return std::clamp<qint64>(physical / 2, qint64(3) << 30, qint64(8) << 30);
}

int office_time_limit_ms(qint64 bytes, const OfficeSessionLimits& limits) {
    const qint64 mib = (std::max<qint64>(bytes, 0) + (1 << 20) - 1) >> 20;
    return int(std::min<qint64>(limits.base_ms + mib * limits.per_mib_ms, limits.max_ms));
}

struct OfficeSession::State {
    struct Pending {
        QString source;
        OfficeTarget target;
        bool alone;                   // its group failed: converted by itself from now on
        DocKind kind = DocKind::Doc;  // what admit() found
    };
    struct Outcome {
        QString path;   // the result, or
        QString error;  // why it failed
    };
    // How a LibreOffice call ended.
    enum class Ended { Done, Stopped, TimedOut, Idle };

    QString soffice;
    OfficeSessionLimits limits;
    std::unique_ptr<ScratchDir> scratch;  // keep document, log, copies, results
    std::optional<OfficeProfile> profile;
    std::unique_ptr<BackgroundProcess> office;
    std::function<void(const QString&)> notice_sink;
    int starts = 0;
    int starts_on_profile = 0;  // starts that reached serving on the current profile
    int jobs = 0;
    int served = 0;                       // files handed to the running LibreOffice
    std::deque<Pending> pending;          // expected, not converted yet, in the batch's order
    QHash<QString, Outcome> done;         // converted ahead with an earlier file, not asked for yet
    QHash<QString, QStringList> notices;  // said about a file, until it is handed out

    static QString key_of(const QString& source, OfficeTarget target) {
        return suffix_of(target) + QLatin1Char('\n') + source;
    }
    // Group members that were not converted go back to the front of the queue, in order.
    void put_back(const std::vector<Pending>& group, bool alone) {
        for (auto it = group.rbegin(); it != group.rend() - 1; ++it) {
            pending.push_front({it->source, it->target, alone || it->alone, it->kind});
        }
    }
    void say(const QString& key) {
        const QStringList lines = notices.take(key);
        if (notice_sink) {
            for (const QString& line : lines) notice_sink(line);
        }
    }

    QString profile_arg() const {
        return QStringLiteral("-env:UserInstallation=") + profile->url();
    }
    QString log_path() const { return scratch->file_path(QStringLiteral("office.log")); }
    // LibreOffice's own temporary files ("lu….tmp") go into the scratch folder too, so that a
    // killed instance leaves none in the system's.
    ProcessOptions options() const {
        ProcessOptions o;
        const QString temp = QDir::toNativeSeparators(scratch->file_path(QStringLiteral("tmp")));
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) o.env.insert(QLatin1String(name), temp);
        o.memory_limit_bytes = limits.memory_bytes;
        return o;
    }

    // Asked to end, then killed; the socket it leaves in /tmp goes with it.
    void end_office(bool gently = false) {
        if (office) {
            if (gently) {
                office->end_gently(kGentleEndMs);
            } else {
                office->end();
            }
            office.reset();
            if (profile) profile->remove_dead_socket();
        }
        served = 0;
    }

    // Starts LibreOffice and waits until it serves; throws when it cannot.
    void start_office(const StopFlag* stop) {
        const QString keep = scratch->file_path(kKeepName);
        const QString lock = scratch->file_path(kKeepLock);
        QFile::remove(lock);  // a killed instance leaves its lock
        if (!QFile::exists(keep)) {
            QFile file(keep);
            if (!file.open(QIODevice::WriteOnly) || file.write("\n") != 1) {
                throw Error(QStringLiteral("无法创建临时文件：%1").arg(file.errorString()));
            }
        }
        profile->prepare();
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
        ++starts_on_profile;
    }

    // A serving LibreOffice, started when there is none (or the last one died or was killed).
    // A kept profile that LibreOffice cannot start on (left damaged by a killed LibreOffice,
    // say) is emptied and tried once more.
    void ensure_running(const StopFlag* stop) {
        if (stop_requested(stop)) throw ConversionStopped();
        if (office && office->running()) return;
        end_office();
        if (!scratch) scratch = std::make_unique<ScratchDir>(QStringLiteral("lx_office"));
        if (!profile) {
            profile = OfficeProfile::claim(scratch->path());
            // Held by us, the profile has no LibreOffice: a socket of it is one a killed
            // program left.
            profile->remove_dead_socket();
        }
        try {
            start_office(stop);
        } catch (const ConversionStopped&) {
            throw;
        } catch (const Error&) {
            if (!profile->kept() || starts_on_profile > 0 || !office_exists()) throw;
            profile->reset();
            start_office(stop);
        }
    }
    bool office_exists() const { return QFileInfo(soffice).isExecutable(); }

    // What the file is; throws for one that must not reach LibreOffice: a DOCX past the
    // reader's size and ratio limits (LibreOffice would unpack it whole), one that cannot be
    // read.
    static DocKind admit(const QString& source, std::optional<DocKind> known = std::nullopt) {
        const DocKind kind = known ? *known : sniff_doc_file(source);
        if (kind == DocKind::Docx) docx::check_package_limits(source);
        return kind;
    }

    // The copy LibreOffice reads, under the source's own name in a folder of its own: only
    // the file, with what would read other files taken out.
    QString copy_for_office(const QString& source, DocKind kind, const QString& key, int job) {
        const QString folder = scratch->file_path(QStringLiteral("in%1").arg(job));
        QDir().mkpath(folder);
        const QString copy = QDir(folder).filePath(file_name_of(source));
        if (kind != DocKind::Html && kind != DocKind::WordXml && kind != DocKind::Rtf) {
            QFile original(source);
            if (!original.copy(copy)) {
                throw Error(
                    QStringLiteral("无法读取文件：%1（%2）").arg(source, original.errorString()));
            }
            return copy;
        }
        QFile original(source);
        if (!original.open(QIODevice::ReadOnly)) {
            throw Error(
                QStringLiteral("无法读取文件：%1（%2）").arg(source, original.errorString()));
        }
        // Looked through whole in memory (a few times its size): web pages and RTF files of
        // offices are far smaller.
        if (original.size() > kMaxMarkupBytes) {
            throw Error(
                QStringLiteral("文件过大：%1 格式的文件超过 %2 MiB，拒绝转换")
                    .arg(disguised_format_name(kind), QString::number(kMaxMarkupBytes >> 20)));
        }
        QByteArray bytes = original.readAll();
        const int removed = kind == DocKind::Rtf ? strip_local_references_rtf(bytes)
                                                 : strip_local_references_html(bytes);
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            throw Error(QStringLiteral("无法创建临时文件：%1").arg(file.errorString()));
        }
        if (removed > 0) {  // once, however often the file is handed over
            notices[key] = QStringList()
                           << QStringLiteral(
                                  "[WARN] %1 中有 %2 处指向本机文件的图片或链接，已去除"
                                  "（只转换文件本身）")
                                  .arg(escape_controls(file_name_of(source)),
                                       QString::number(removed));
        }
        return copy;
    }

    // Total bytes in `folder`: LibreOffice writing its output is progress.
    static qint64 bytes_in(const QString& folder) {
        qint64 total = 0;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            total += f.size();
        }
        return total;
    }

    // One forwarded `soffice --convert-to` call, watched: the stop, the time limit, and
    // LibreOffice's progress (processor time of both processes, the output's size) over the
    // idle window.
    Ended run_call(const QStringList& args, const QString& out_dir, qint64 time_limit,
                   const StopFlag* stop) {
        BackgroundProcess client(soffice, args, scratch->file_path(QStringLiteral("client.log")),
                                 options());
        if (!client.started()) {
            throw Error(QStringLiteral("无法启动 LibreOffice：%1").arg(client.error()));
        }
        QElapsedTimer clock;
        clock.start();
        const auto cpu = [&] {
            const qint64 a = office ? office->group_cpu_ms() : -1;
            const qint64 b = client.group_cpu_ms();
            return a < 0 || b < 0 ? qint64(-1) : a + b;
        };
        // Looked at from the first look on: most calls end before it.
        const qint64 look_every = std::clamp<qint64>(limits.idle_ms / 4, 50, 1000);
        qint64 last_cpu = -1;
        qint64 last_bytes = -1;
        qint64 last_progress = 0;
        qint64 next_look = look_every;
        for (;;) {
            if (!client.running()) return Ended::Done;
            if (stop_requested(stop)) {
                client.end();
                return Ended::Stopped;
            }
            const qint64 now = clock.elapsed();
            if (now > time_limit) {
                client.end();
                return Ended::TimedOut;
            }
            if (now >= next_look) {
                next_look = now + look_every;
                const qint64 used = cpu();
                const qint64 bytes = bytes_in(out_dir);
                if (used < 0 || used - last_cpu >= kBusyCpuMs || bytes != last_bytes) {
                    last_cpu = used;
                    last_bytes = bytes;
                    last_progress = now;
                } else if (now - last_progress >= limits.idle_ms) {
                    client.end();
                    return Ended::Idle;
                }
            }
            QThread::msleep(kPollMs);
        }
    }

    // One `soffice --convert-to` call for the group, forwarded to the running instance; the
    // first member is the file asked for, whose result (or failure) is returned, the others'
    // go to `done`. When the call fails as a whole (time limit, no progress, LibreOffice died)
    // the members without a result go back to the queue to be converted one by one, and the
    // file asked for is converted alone at once.
    QString convert_group(const std::vector<Pending>& group, const StopFlag* stop) {
        const OfficeTarget target = group.front().target;
        const QString out_dir = scratch->file_path(QStringLiteral("group%1").arg(jobs + 1));
        struct Member {
            QString folder, made, result;  // folder empty: not handed to LibreOffice
        };
        std::vector<Member> members;
        QStringList args{profile_arg(), QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--nologo"), QStringLiteral("--nolockcheck")};
        // A web page is read as a text document: LibreOffice's web view exports an empty PDF.
        if (group.front().kind == DocKind::Html) {
            args << QStringLiteral("--infilter=HTML (StarWriter)");
        }
        args << QStringLiteral("--convert-to") << filter_of(target) << QStringLiteral("--outdir")
             << QDir::toNativeSeparators(out_dir);
        qint64 largest = 0;
        int copied = 0;
        for (const Pending& p : group) {
            const int job = ++jobs;
            const QString key = key_of(p.source, target);
            // LibreOffice names its output after the copy: the user's name, its extension
            // replaced (the group holds no two files of one name).
            const QString out_name =
                QFileInfo(file_name_of(p.source)).completeBaseName() + '.' + suffix_of(target);
            Member m{QString(), QDir(out_dir).filePath(out_name),
                     scratch->file_path(QStringLiteral("out%1/").arg(job) + out_name)};
            try {
                const QString copy = copy_for_office(p.source, p.kind, key, job);
                m.folder = QFileInfo(copy).absolutePath();
                largest =
                    std::max<qint64>(largest, office_time_limit_ms(QFileInfo(copy).size(), limits));
                ++copied;
                args << QDir::toNativeSeparators(copy);
            } catch (const Error& e) {
                if (members.empty()) {
                    put_back(group, false);
                    throw;
                }
                done.insert(key, {QString(), e.message()});
            }
            members.push_back(m);
        }
        // The largest file's limit, and a little more for each other one: a file that hangs
        // holds the group no longer than that before it is tried alone.
        const qint64 time_limit =
            std::min<qint64>(largest + qint64(copied - 1) * limits.group_member_ms,
                             std::max(limits.max_ms, limits.base_ms));
        const qint64 log_offset = QFileInfo(log_path()).size();
        Ended ended = Ended::Done;
        try {
            ended = run_call(args, out_dir, time_limit, stop);
            // Killed from outside while a stop was asked for (the window closing).
            if (stop_requested(stop) && !office->running()) ended = Ended::Stopped;
        } catch (const Error&) {
            put_back(group, false);
            for (const Member& m : members) {
                if (!m.folder.isEmpty()) QDir(m.folder).removeRecursively();
            }
            throw;
        }
        served += int(members.size());
        for (const Member& m : members) {
            if (!m.folder.isEmpty()) QDir(m.folder).removeRecursively();
        }
        // Each result in a folder of its own, which the caller may remove with it.
        std::vector<bool> made(members.size(), false);
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i].folder.isEmpty() || QFileInfo(members[i].made).size() == 0) continue;
            QDir().mkpath(QFileInfo(members[i].result).absolutePath());
            made[i] = QFile::rename(members[i].made, members[i].result);
        }
        QDir(out_dir).removeRecursively();

        const bool failed_as_whole = ended != Ended::Done || !office->running();
        if (failed_as_whole) end_office();  // the next file gets a new LibreOffice
        std::vector<Pending> again;         // not converted, through no fault of their own
        for (size_t i = 1; i < members.size(); ++i) {
            const QString key = key_of(group[i].source, target);
            if (made[i]) {
                done.insert(key, {members[i].result, QString()});
            } else if (members[i].folder.isEmpty()) {
                continue;  // its copy failed: already in done
            } else if (!failed_as_whole) {
                done.insert(key, {QString(), kUnreadable});
            } else {
                again.push_back({group[i].source, target, ended != Ended::Stopped, group[i].kind});
            }
        }
        pending.insert(pending.begin(), again.begin(), again.end());

        if (made[0]) return members[0].result;
        if (ended == Ended::Stopped) throw ConversionStopped();
        if (failed_as_whole && group.size() > 1) {
            // Converted with others, the file asked for cannot be told from the one that hung
            // or crashed LibreOffice: it gets a LibreOffice and a time limit of its own.
            std::vector<Pending> alone{{group.front().source, target, true, group.front().kind}};
            ensure_running(stop);
            return convert_group(alone, stop);
        }
        if (ended == Ended::TimedOut) {
            throw Error(
                QStringLiteral("LibreOffice 转换超时（%1 秒），已终止").arg(time_limit / 1000));
        }
        if (ended == Ended::Idle) {
            throw Error(QStringLiteral("LibreOffice 已 %1 秒没有进展（无响应），已终止")
                            .arg(limits.idle_ms / 1000));
        }
        if (failed_as_whole) throw Error(QStringLiteral("LibreOffice 在转换此文件时意外退出"));
        const QString said = said_since(log_path(), log_offset);
        throw Error(said.isEmpty() ? kUnreadable : kUnreadable + QStringLiteral("：") + said);
    }

    // Whether `p` may join `group`: same target, not to be converted alone, web pages only
    // with web pages (they are read with a filter of their own), and no member of the same
    // name (LibreOffice names each output after its file, in one folder).
    static bool fits(const std::vector<Pending>& group, const Pending& p, OfficeTarget target) {
        if (p.target != target || p.alone) return false;
        if ((p.kind == DocKind::Html) != (group.front().kind == DocKind::Html)) return false;
        const QString name = QFileInfo(file_name_of(p.source)).completeBaseName();
        return std::none_of(group.begin(), group.end(), [&](const Pending& member) {
            return QFileInfo(file_name_of(member.source))
                       .completeBaseName()
                       .compare(name, Qt::CaseInsensitive) == 0;
        });
    }
};

OfficeSession::OfficeSession(QString soffice, OfficeSessionLimits limits)
    : state_(std::make_unique<State>()) {
    state_->soffice = std::move(soffice);
    state_->limits = limits;
}

OfficeSession::~OfficeSession() {
    state_->end_office(true);  // first: LibreOffice still writes in the scratch folder
    state_->scratch.reset();
    state_->profile.reset();  // the kept profile's lock last: nobody uses it any more
}

int OfficeSession::starts() const {
    return state_->starts;
}

bool OfficeSession::running() const {
    return state_->office && state_->office->running();
}

QString OfficeSession::profile_path() const {
    return state_->profile ? state_->profile->path() : QString();
}

bool OfficeSession::profile_kept() const {
    return state_->profile && state_->profile->kept();
}

void OfficeSession::set_notice_sink(std::function<void(const QString& line)> sink) {
    state_->notice_sink = std::move(sink);
}

void OfficeSession::expect(const QString& source, OfficeTarget target,
                           std::optional<DocKind> known) {
    State& s = *state_;
    const QString key = State::key_of(source, target);
    if (s.done.contains(key)) return;
    for (const State::Pending& p : s.pending) {
        if (State::key_of(p.source, p.target) == key) return;
    }
    DocKind kind;
    try {
        kind = State::admit(source, known);
    } catch (const Error&) {
        return;  // fails when it is asked for, alone
    }
    if (!doc_kind_failure(kind).isEmpty()) return;  // refused, never converted
    // A DOCX named .doc is read as it is; only its layout (PDF) needs LibreOffice.
    if (kind == DocKind::Docx && target == OfficeTarget::Docx) return;
    s.pending.push_back({source, target, false, kind});
}

QString OfficeSession::convert(const QString& source, OfficeTarget target, const StopFlag* stop,
                               std::optional<DocKind> known) {
    if (stop_requested(stop)) throw ConversionStopped();
    State& s = *state_;
    const QString key = State::key_of(source, target);
    const auto say = qScopeGuard([&] { s.say(key); });
    if (const auto it = s.done.find(key); it != s.done.end()) {
        const State::Outcome outcome = it.value();
        s.done.erase(it);
        if (!outcome.error.isEmpty()) throw Error(outcome.error);
        return outcome.path;
    }
    // This file first, then the files expected after it, as one LibreOffice call.
    std::optional<State::Pending> expected;
    for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
        if (State::key_of(it->source, it->target) == key) {
            expected = *it;
            s.pending.erase(it);
            break;
        }
    }
    // Checked before any LibreOffice starts for it.
    const DocKind kind = expected ? expected->kind : State::admit(source, known);
    const bool alone = expected && expected->alone;
    std::vector<State::Pending> group{{source, target, alone, kind}};
    qint64 bytes = QFileInfo(source).size();
    while (!alone && group.size() < kGroupSize && bytes < kGroupBytes) {
        const auto next = std::find_if(s.pending.begin(), s.pending.end(), [&](const auto& p) {
            return State::fits(group, p, target);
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
