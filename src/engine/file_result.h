#pragma once

#include <QMetaType>
#include <QString>

#include "engine/source_kind.h"

namespace lx {

// What became of one file of a batch. Done: its output is complete under `output`. Cut: a stop
// ended it and what was read is in `output` ("（未完成）"). Cancelled: a stop ended it with
// nothing to keep.
enum class FileOutcome { Done, Skipped, Failed, Cut, Cancelled };

// One file's result as a value, sent beside its log line; the log line is formatted from it.
struct FileResult {
    qsizetype index = 0;  // 0-based, in the plan's items
    QString source;       // the path as planned
    SourceKind kind = SourceKind::Unsupported;
    FileOutcome outcome = FileOutcome::Done;
    QString output;       // the path written, empty when nothing was
    int pages = 0;        // pages of the source, where it has pages
    QString ocr_engine;   // "tesseract", "paddle", or empty when no OCR ran
    double seconds = 0;   // wall time of this file
    QString message;      // why it was skipped or failed, or what was cut; empty when done

    // The file as the log names it: its name, or its path below the added folder when folders
    // are kept; control characters escaped.
    QString shown;
    QString note;        // what a done line adds after the output: "（保留版式）"
    int pages_done = 0;  // cut: the pages read before the stop
};

// The log line of a file's result ("[OK] a.pdf -> a.txt", "[跳过] a.txt 已是 TXT", "[错误] …",
// "[停止] …"): the one place these lines are made.
QString file_result_line(const FileResult& result);

}  // namespace lx

Q_DECLARE_METATYPE(lx::FileResult)
