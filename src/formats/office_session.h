#pragma once

#include <QString>
#include <memory>

#include "common/errors.h"
#include "common/stop_flag.h"

// One LibreOffice for a whole batch. Starting LibreOffice costs seconds (more with a fresh
// profile); a running one converts a Word file in a fraction of a second. So the session
// starts one headless LibreOffice with a private profile when the first file needs it, keeps
// it for the batch, and hands it one file at a time. The user's own profile is never used, so
// a LibreOffice the user has open is neither used nor disturbed.
//
// How: LibreOffice forwards a `soffice --convert-to` call to the instance already running on
// the same profile and waits until it is done; such an instance ends after a forwarded
// conversion unless a document is open in it, so it is started with a small document of ours
// that stays open. The files a batch announces (expect) go in groups of up to 8 per call.
// Measured on this project's 2-core machine, shared and loaded (bench/doc.sh, docx_pdf.sh;
// 24 files each, fresh profile every time):
//   DOC → DOCX: one direct `soffice --convert-to` call over all files 7.4 s; the session with
//     groups 8.3 s (1.11×: first file 5.6 s with the start, then 0.11 s a file); the session
//     one call per file 20.9 s against 14.2 s direct at a busier moment (1.48×: 0.6 s a
//     file, most of it the client soffice's start); a new soffice per file (the old way,
//     profile kept) 7–10 s a file, 136.6 s for the 24 through the CLI (9.7×).
//   DOCX → PDF: direct 13.2 s, the session with groups 13.8 s (1.05×).
//   Later, on a quieter machine: DOC → DOCX direct 3.8 s, session 3.9 s (1.02×; first file
//   2.7 s, then 0.05 s a file); DOCX → PDF direct 5.4 s, session 6.1 s (1.14×).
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

struct OfficeSessionLimits {
    int start_ms = 180'000;    // LibreOffice up and serving (a fresh profile on a busy machine)
    int base_ms = 60'000;      // every conversion ...
    int per_mib_ms = 20'000;   // ... plus this per MiB of the source
    int max_ms = 30 * 60'000;  // and never longer
    // A group of files converted by one call may take the largest of their limits plus this
    // for each further file.
    int group_member_ms = 10'000;
    // A new LibreOffice after this many files: a long-running one grows.
    int files_per_start = 250;
};

// How long the conversion of a source of `bytes` may take before it is killed.
int office_time_limit_ms(qint64 bytes, const OfficeSessionLimits& limits = {});

// Not thread-safe: one batch, one thread, one conversion at a time. The destructor ends
// LibreOffice and removes the profile and every file the session made, results included.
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
    // content_checked: the caller has checked the file's content; it is not read again.
    void expect(const QString& source, OfficeTarget target, bool content_checked = false);

    // Converts `source` (DOC, DOCX, RTF, HTML — LibreOffice tells them by their content) and
    // returns the path of the result, in a folder of its own inside the session's scratch
    // folder: the caller may remove the file and then the folder early, else the session does
    // at its end. Starts LibreOffice on first use, and again after one was killed.
    // Failures: lx::Error with a Chinese reason, for this file only (a hung or crashed
    // LibreOffice is killed, the next file gets a new one); ConversionStopped when `stop` is
    // set while it runs (LibreOffice is killed).
    QString convert(const QString& source, OfficeTarget target, const StopFlag* stop = nullptr);

    // How many times LibreOffice was started, and whether one is running now.
    int starts() const;
    bool running() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lx
