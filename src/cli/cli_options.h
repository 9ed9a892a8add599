#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "ocr/ocr_engine.h"

namespace lx::cli {

enum class Command { Convert, Ocr, Tools, Summary, Help, Version };

// --shard K/N: the K-th (0-based) of N disjoint parts of the file list.
struct Shard {
    int index = 0;
    int count = 1;
};

// One command line, read but not yet checked against the file system.
struct CliOptions {
    Command command = Command::Help;
    QString target;               // convert: "txt", "docx" or "pdf"; ocr: "txt" or "pdf"
    std::optional<QString> out;   // --out, trimmed; absent: the window's default folder
    std::optional<QString> lang;  // --lang as given; absent: the tab's default language
    QString dpi_text;             // --dpi as given; empty means the default
    bool force_ocr = false;
    bool extract_images = false;
    bool merge = false;         // ocr --to pdf: one PDF for all images
    bool keep_folders = false;  // files found in a folder keep their subfolders in the output
    // --pdf-layout keep|text; absent: keep where LibreOffice is found
    std::optional<bool> keep_layout;
    int jobs = 0;  // --jobs; 0: one recognition per core, at most 8
    OcrEngine engine = OcrEngine::Auto;  // --engine
    std::optional<Shard> shard;
    QString files_from;           // --files-from: a list of paths ("-": standard input)
    bool null_separated = false;  // --null: that list is NUL-separated
    bool skip_done = false;       // --skip-done: a source whose output exists is skipped
    QString report;               // --report: one JSON line per file, appended
    QStringList paths;            // summary: the report files
};

// A command line that cannot be run as given; the message says why.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Reads the arguments after the program name. "--help" or "--version" anywhere wins over
// everything else; options and paths may be mixed, and "--" ends the options.
CliOptions parse_cli_options(const QStringList& args);

// The usage summary printed by --help and after a usage error.
QString usage_text();

}  // namespace lx::cli
