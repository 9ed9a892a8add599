#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "engine/file_result.h"

// --report: one JSON line per file as it ends, for a scheduler, a spreadsheet or jq to read
// while the batch runs.
namespace lx::cli {

// "done", "skipped", "failed" or "cut" (a stop that saved nothing is cut too).
QString outcome_name(FileOutcome outcome);

// One line of the report, with its newline: {"source", "output", "outcome", "pages",
// "ocr_engine", "seconds", "message"}.
QByteArray report_line(const FileResult& result);

// Appends lines to a report file: each line in one write, straight to the file, so that a
// batch killed at any moment leaves whole lines and several batches may append to one file.
class ReportWriter {
public:
    // Throws lx::Error when the file cannot be opened for appending.
    explicit ReportWriter(const QString& path);
    void write(const FileResult& result);

private:
    QFile file_;
};

}  // namespace lx::cli
