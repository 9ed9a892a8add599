#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "common/stop_flag.h"
#include "common/tool_paths.h"
#include "engine/batch_kind.h"
#include "engine/batch_plan.h"
#include "engine/file_result.h"
#include "engine/source_kind.h"
#include "formats/office/office_session.h"
#include "ocr/ocr_language.h"

namespace lx {

class PagePrefetch;

// What every route of a batch shares: where its log lines go, the stop flag it hands to page
// and picture loops, the outside programs, and the batch's decided settings, taken from its
// plan (the only way one is made, so no route sees a setting the plan did not decide).
struct RouteContext {
    explicit RouteContext(const BatchPlan& plan)
        : tools(plan.tools),
          ocr_lang(plan.ocr_lang),
          dpi(plan.dpi),
          force_ocr(plan.force_ocr),
          extract_images(plan.extract_images),
          keep_layout(plan.keep_layout),
          ocr_jobs(plan.jobs),
          missing_language(plan.missing_language) {}

    std::function<void(const QString& line)> log_sink;
    const StopFlag* stop = nullptr;
    ToolPaths tools;
    QString ocr_lang;  // Tesseract's "-l" value
    int dpi;
    bool force_ocr;
    bool extract_images;  // TXT from Word files: also save their pictures
    bool keep_layout;     // DOCX and DOC to PDF through LibreOffice's export
    int ocr_jobs;         // pages recognised at once
    // The batch's LibreOffice, for DOC files and Word documents kept as they look; null when
    // LibreOffice was not found.
    OfficeSession* office = nullptr;
    // Set when a language of ocr_lang has no data: a file that needs OCR fails with it.
    std::optional<QString> missing_language;
    // Called before the k-th of `count` pages of a PDF's OCR is waited for; page_count is the
    // PDF's number of pages when only some of them go through OCR, else 0.
    std::function<void(int k, int count, int page_count)> on_ocr_page;
    // Called when a stop cut the file short after `done` of its `count` pages.
    std::function<void(int done, int count)> on_cut;
    // The batch's OCR queue across its PDFs, or null (page_prefetch.h).
    PagePrefetch* prefetch = nullptr;

    void log(const QString& line) const {
        if (log_sink) log_sink(line);
    }
    // How the batch's lines name a source: its name, or with kept folders its path below the
    // added folder (name_of, when the batch gives one); control characters escaped.
    std::function<QString(const QString& path)> name_of;
    QString shown_name(const QString& path) const;
};

// One source, what it is and where its output goes.
struct SourceFile {
    QString path;
    QString out_dir;  // exists
    QString base;     // the output's name without extension
    QString ext;      // the source's extension, lower case with its dot
    SourceKind kind = SourceKind::Unsupported;
    QString shown;   // the name the log lines show: escaped, with its subfolder when kept
    QString reason;  // SourceInfo::reason

    // The planned source written into out_dir under its own base name.
    static SourceFile at(const SourceInfo& source, const QString& out_dir);
};

// Which Word files LibreOffice (or Word) sees, and as what: a Word document of any kind to
// PDF when the layout is kept (keep_layout: asked for and LibreOffice there); else a DOC (or
// RTF, HTML, Word XML in disguise) to the DOCX the routes read. Nothing for the rest, a DOCX
// named .doc included. The batch's announcement to LibreOffice and the routes both ask this.
std::optional<OfficeTarget> office_target(SourceKind kind, Target target, bool keep_layout);

// Each route converts one source to one target format and says what became of it: its
// outcome, output, pages and message (FileResult; the batch adds the index and the timing).
// Cut: the stop flag cut the file short; what was read is written under
// "{base}（未完成）.{ext}" and the file counts as cut, neither done nor failed. Cancelled: the
// stop ended a conversion that leaves nothing to keep (LibreOffice's); the file counts as cut
// too. An lx::Error: the file failed. The routes log only the lines before the result's own
// (warnings, notes); the result's line is file_result_line's.
FileResult convert_to_txt(const RouteContext& ctx, const SourceFile& src);
FileResult convert_to_docx(const RouteContext& ctx, const SourceFile& src);
// A PDF source that lacks a text layer on some pages (or any PDF when OCR is forced) becomes a
// searchable PDF: the same pages with an invisible OCR text layer on those pages; a PDF with
// text on every page is skipped.
FileResult convert_to_pdf(const RouteContext& ctx, const SourceFile& src);

// The route of the target.
FileResult convert_file(const RouteContext& ctx, Target target, const SourceFile& src);

}  // namespace lx
