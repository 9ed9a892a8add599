#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/errors.h"
#include "common/stop_flag.h"
#include "formats/office/doc_sniff.h"

// One LibreOffice for a whole batch. Starting LibreOffice costs seconds (more with a fresh
// profile); a running one converts a Word file in a fraction of a second. So the session
// starts one headless LibreOffice when the first file needs it, keeps it for the batch, and
// hands it one file (or a group of announced files) at a time. Its profile is a private one
// kept in the user's cache folder for the next batch (office_session_profile.h); the user's
// own profile is never used, so a LibreOffice the user has open is neither used nor disturbed.
//
// How: LibreOffice forwards a `soffice --convert-to` call to the instance already running on
// the same profile and waits until it is done; such an instance ends after a forwarded
// conversion unless a document is open in it, so it is started with a small document of ours
// that stays open. The files a batch announces (expect) go in groups of up to 8 per call.
// Each file is handed over as a copy under its own name, in a folder of its own, so that
// fields, titles and metadata that show the file's name show the user's name.
// What LibreOffice reads is only the file: a DOCX past the reader's size and ratio limits is
// refused before LibreOffice sees it, references of web pages and RTF files to local files are
// taken out of the copy (office_session_input.h), the profile forbids following links and
// running macros, and LibreOffice's address space is bounded.
// Measured (bench/doc.sh, docx_pdf.sh; 27 files each, 15-core machine shared with other
// work), against one direct `soffice --convert-to` call over all files on a kept profile:
//   DOC → DOCX: direct 1.40–1.66 s; the session 1.16–1.21 s (0.71–0.83×; first file 0.52 s with
//     the start, then 23 ms a file); the CLI 1.19–1.26 s (0.72–0.86×). With fresh profiles:
//     direct 1.59 s, session 1.81–1.88 s.
//   DOCX → PDF: direct 2.17 s, the session 2.15 s (0.99×), the CLI 1.78 s (0.82×).
//   The direct call ends LibreOffice with its full shutdown; the session asks it to end and
//   kills it after 2 s at most.
// Earlier, with a fresh profile every batch on a 2-core machine: one call per file instead of
// groups cost 1.48×, a new soffice per file 9.7×.
// Groups alone (a new LibreOffice per group) would pay a start per group; the running
// instance pays it once per batch and still takes one file at a time when nothing is
// announced.
namespace lx {

// The stop flag was set while a file was converted: the file ends as stopped, not failed.
class ConversionStopped : public Stopped {
public:
    ConversionStopped() = default;
};

enum class OfficeTarget {
    Docx,  // Word 2007–365 document
    Pdf,   // LibreOffice's PDF export: the layout kept, text extractable, fonts embedded
};

// The address space a session's LibreOffice may take: half the machine's memory, at least
// 3 GiB (LibreOffice maps some 0.8 GiB idle) and at most 8 GiB.
qint64 default_office_memory_bytes();

struct OfficeSessionLimits {
    int start_ms = 180'000;  // LibreOffice up and serving (a fresh profile on a busy machine)
    int base_ms = 60'000;    // every conversion ...
    // ... plus this per MiB of the source: generous, as a DOC of 10.7 MB (20,000 table rows)
    // takes LibreOffice 7 minutes; a file that hangs is ended by idle_ms long before
    int per_mib_ms = 60'000;
    int max_ms = 60 * 60'000;  // and never longer
    // A conversion during which LibreOffice neither works (under 0.1 s of processor time)
    // nor writes its output for this long is ended at once: it waits on something that will
    // not come.
    int idle_ms = 60'000;
    // LibreOffice's address space (ProcessOptions::memory_limit_bytes); 0: unbounded.
    qint64 memory_bytes = default_office_memory_bytes();
    // A group of files converted by one call may take the largest of their limits plus this
    // for each further file.
    int group_member_ms = 10'000;
    // A new LibreOffice after this many files: a long-running one grows.
    int files_per_start = 250;
};

// How long the conversion of a source of `bytes` may take before it is killed.
int office_time_limit_ms(qint64 bytes, const OfficeSessionLimits& limits = {});

// Not thread-safe: one batch, one thread, one conversion at a time. The destructor ends
// LibreOffice (asked to end, then killed), removes the socket it leaves in /tmp and every file
// the session made, results included; a kept profile stays, unlocked, for the next batch.
// kill_running_children() and remove_own_scratch_dirs() do the same for an exit that runs no
// destructor; a process that was killed outright leaves nothing running (see run_process) and
// its folders are removed by the next start's remove_stale_scratch_dirs().
class OfficeSession {
public:
    explicit OfficeSession(QString soffice, OfficeSessionLimits limits = {});
    ~OfficeSession();
    OfficeSession(const OfficeSession&) = delete;
    OfficeSession& operator=(const OfficeSession&) = delete;

    // Announces a file the batch will convert later, in the batch's order (call it for each
    // before the first convert()). convert() then takes up to 8 expected files of the same
    // target with the file asked for into one LibreOffice call, and hands their results out
    // when they are asked for. Such a call may take the largest of its files' time limits
    // plus group_member_ms for each further file; when it fails as a whole (a file hangs or
    // crashes LibreOffice), the files without a result are converted one by one. Files that
    // sniff_doc_file refuses are not taken. Never needed: without it every file is a call of
    // its own.
    // `kind`, when the caller has sniffed the file already (sniff_doc_file), saves opening it
    // again for that.
    void expect(const QString& source, OfficeTarget target,
                std::optional<DocKind> kind = std::nullopt);

    // Converts `source` (DOC, DOCX, RTF, HTML — LibreOffice tells them by their content) and
    // returns the path of the result, in a folder of its own inside the session's scratch
    // folder: the caller may remove the file and then the folder early, else the session does
    // at its end. Starts LibreOffice on first use, and again after one was killed.
    // Failures: lx::Error with a Chinese reason, for this file only (a hung or crashed
    // LibreOffice is killed, the next file gets a new one; a DOCX past the reader's limits
    // never reaches LibreOffice); ConversionStopped when `stop` is set while it runs
    // (LibreOffice is killed). What the session says about the file (references to local
    // files taken out) goes to the notice sink just before it returns or throws.
    QString convert(const QString& source, OfficeTarget target, const StopFlag* stop = nullptr,
                    std::optional<DocKind> kind = std::nullopt);

    // Where the session's log lines about a file go ("[WARN] …"), in the order the files are
    // converted; without one they are dropped.
    void set_notice_sink(std::function<void(const QString& line)> sink);

    // The profile LibreOffice runs on, and whether it is a kept one; empty before the first
    // start.
    QString profile_path() const;
    bool profile_kept() const;

    // How many times LibreOffice was started, and whether one is running now.
    int starts() const;
    bool running() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lx
