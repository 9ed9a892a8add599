#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "common/tool_paths.h"

namespace lx {

// What a document batch takes when it starts: a copy of everything, so that it never reads a
// window or the command line again.
struct DocumentBatch {
    QStringList items;  // the files, in list order
    QString out_dir;    // trimmed
    QString target;     // "txt", "docx" or "pdf"
    QString lang_raw;   // as typed; normalised by the job
    QString dpi_text;   // the DPI entry's text
    bool force_ocr = false;
    bool extract_images = false;
    QStringList notes;  // logged right after the header lines
    ToolPaths tools;
    int jobs = 0;  // pages recognised at once; 0: the default
};

// What an image batch writes: a text file per image, or a searchable PDF (the image with its
// text invisible over it).
enum class ImageOutput { Txt, SearchablePdf };

struct ImageBatch {
    QStringList items;
    QString out_dir;
    QString lang_raw;
    QStringList notes;
    ToolPaths tools;
    int jobs = 0;  // images recognised at once; 0: the default
    ImageOutput output = ImageOutput::Txt;
    bool merge = false;  // with PDF output: all images in one PDF, in list order
};

// How a batch ended. failed counts the files that failed; stopped: it ended on a stop request.
// A file cut short by a stop counts as neither done nor failed.
struct BatchResult {
    int done = 0;
    int skipped = 0;
    int failed = 0;
    bool stopped = false;
};

// The DPI entry as a whole number: the number's whole part, 200 for 0 or an empty entry;
// nothing when the text is not a number.
std::optional<int> parse_dpi(const QString& text);

}  // namespace lx
