#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/batch_kind.h"
#include "engine/batch_request.h"
#include "engine/source_kind.h"
#include "ocr/ocr_defaults.h"
#include "ocr/ocr_engine.h"

// What a batch will do, decided once: the front ends fill a BatchRequest (the window from its
// widgets, the command line from its arguments) and plan_batch turns it into a BatchPlan or a
// refusal. Everything below the plan receives numbers, enums and normalised texts, never text
// to parse again.
namespace lx {

// The resolutions a batch renders pages at for OCR; past them a page is either unreadable or
// gigantic. An entry outside them is taken as the nearest (choose_dpi).
inline constexpr int kMinDpi = 72;
inline constexpr int kMaxDpi = 1200;

// A source skipped because its output already exists.
struct DoneItem {
    QString source;
    QString output;  // the existing output (native separators)
};

// A batch as it runs. The job never reads a window or the command line again.
struct BatchPlan : BatchSettings {
    QStringList items;
    // What each item is, in the same order, classified once by plan_batch; a plan made
    // otherwise may leave it empty, and the job classifies its items then.
    QList<SourceInfo> sources;
    QString out_dir;   // trimmed, as entered
    QString ocr_lang;  // Tesseract's "-l" value
    // The recogniser that reads this batch's pages, Paddle or Tesseract (choose_ocr_engine;
    // tools.ppocr_models is set only for Paddle).
    OcrEngine ocr_engine = OcrEngine::Tesseract;
    int dpi = kDefaultDpi;
    int jobs = 1;
    // Where each item's output goes below out_dir; empty for out_dir itself.
    QHash<QString, QString> subfolders;
    QStringList notes;      // logged right after the header lines
    int refused_paths = 0;  // counted among the skipped files
    // The system's reason when the output folder could not be made: the batch then fails every
    // file.
    std::optional<QString> folder_error;
    // Taken out of the items for their existing output (skip_done), each with a "[跳过]" note.
    QList<DoneItem> done_items;
    // Set when a language of ocr_lang has no data but OCR is not certain to be needed: a file
    // that needs OCR then fails with this message.
    std::optional<QString> missing_language;
};

// A plan, or the text that keeps the batch from starting.
struct PlannedBatch {
    std::optional<BatchPlan> plan;
    QString refusal;
};

// The checks of plan_batch that need neither the file system nor a child process: an empty
// list, no output folder. The refusal text, or nothing.
std::optional<QString> check_request(const BatchRequest& request);

// Checks a request in the order a user meets the problems: an empty list, no output folder, a
// language without data (or one no table knows) where OCR is certain (an image batch, or
// forced OCR with a PDF in the list), and then makes the output folder (the only place that
// does) and checks that a file can be written in it. A folder that cannot be made or written
// is no refusal here: the plan carries the reason and each front end says it in its own way.
// The DPI is never a refusal (choose_dpi). Reads Tesseract's language list (a child process)
// once when a file may need OCR, never otherwise: call it off a window's thread.
PlannedBatch plan_batch(const BatchRequest& request);

// The DPI entry as a whole number: the number's whole part, kDefaultDpi for 0 or an empty
// entry; nothing when the text is not a number.
std::optional<int> parse_dpi(const QString& text);

// The DPI a batch renders at, by the one rule for the entry: empty or 0 is kDefaultDpi; a
// number is its whole part taken into kMinDpi..kMaxDpi; a text that is no number is
// kDefaultDpi. `warning` is the one [WARN] line when the entry was not used as it stands.
struct DpiChoice {
    int dpi = kDefaultDpi;
    std::optional<QString> warning;
};
DpiChoice choose_dpi(const QString& text);

}  // namespace lx
