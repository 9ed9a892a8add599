#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/tool_paths.h"
#include "engine/batch_kind.h"
#include "ocr/ocr_engine.h"

// What a front end asks of a batch: the window fills a BatchRequest from its widgets, the
// command line from its arguments; plan_batch (batch_plan.h) turns it into a BatchPlan or a
// refusal, and make_batch_job (batch_job.h) gives the job for the plan.
namespace lx {

// The settings a batch is made with, one value in the request and in its plan: plan_batch
// copies the request's whole and clears the flags that do not apply to its kind and target.
struct BatchSettings {
    BatchKind kind = BatchKind::Documents;
    Target target = Target::Txt;  // documents: txt, docx or pdf; images: txt or (searchable) pdf
    bool force_ocr = false;
    bool extract_images = false;  // TXT from Word files: also save their pictures
    bool merge_pdf = false;       // images to PDF: one PDF for the whole batch
    // Word documents to PDF through LibreOffice's export, keeping their layout; in a plan only
    // when LibreOffice was found.
    bool keep_layout = false;
    ToolPaths tools;
};

struct BatchRequest : BatchSettings {
    QStringList items;            // the files, in order
    QString out_dir;              // as entered; trimmed by the plan
    std::optional<QString> lang;  // as picked or typed; absent: the kind's default
    QString dpi_text;             // documents: the DPI as entered; empty: the default
    // Files found in an added folder are written under their subfolder (expand_batch_paths).
    bool keep_folders = false;
    QHash<QString, QString> subfolders;
    QStringList notes;  // lines logged right after the header ("[跳过] …" for refused paths)
    int refused_paths = 0;  // paths the front end refused with a "[跳过]" note: counted skipped
    int jobs = 0;           // recognitions at once; 0: one per core, at most 8
    OcrEngine ocr_engine = OcrEngine::Auto;  // the recogniser asked for
    // A source whose output already exists under the name the batch gives it is skipped
    // (done_outputs.h).
    bool skip_done = false;
};

}  // namespace lx
