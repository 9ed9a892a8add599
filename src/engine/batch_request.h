#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "common/tool_paths.h"
#include "engine/batch_settings.h"

// The one way a front end starts a batch: it fills a BatchRequest (the window from its widgets,
// the command line from its arguments), checks it with the functions here and gets a BatchJob.
namespace lx {

class BatchJob;

// The two kinds of batch: documents to another format, or images to text by OCR.
enum class BatchKind { Documents, Images };

struct BatchRequest {
    BatchKind kind = BatchKind::Documents;
    QStringList items;            // the files, in order
    QString out_dir;              // as entered; trimmed before use
    QString target;               // documents: "txt", "docx" or "pdf"
    std::optional<QString> lang;  // absent: the kind's default language
    QString dpi_text;             // documents: the DPI as entered; empty: the default
    bool force_ocr = false;
    bool extract_images = false;
    QStringList notes;  // lines logged right after the header ("[跳过] …" for refused paths)
    ToolPaths tools;
    int jobs = 0;  // recognitions at once; 0: one per core, at most 8
    ImageOutput image_output = ImageOutput::Txt;  // images: text files or searchable PDFs
    bool merge_pdf = false;  // images with PDF output: one PDF for the whole batch
};

// The files of a kind in the given paths: files as they are, folders searched recursively.
// Paths whose names cannot be decoded are left out and, when asked, listed in undecodable.
QStringList expand_batch_paths(BatchKind kind, const QStringList& paths,
                               QStringList* undecodable = nullptr);

// The OCR language a batch uses when none is given.
QString default_ocr_language(BatchKind kind);

// The default output folder for these items: "转换输出_{FORMAT}" or "图片OCR输出_TXT" beside
// them (target: documents only).
QString default_output_folder(BatchKind kind, const QStringList& items, const QString& target);

// When the batch may need OCR (an image batch always; a document batch whose list holds a PDF),
// every language of its "+"-list must have Tesseract data.
// Returns the message that keeps the batch from starting, or nothing. Without Tesseract, or
// when it cannot list its languages, nothing is refused here: each file then fails with
// Tesseract's own message.
std::optional<QString> missing_ocr_language(const BatchRequest& request);

// Makes the folder with its parents. Nothing when it exists afterwards; otherwise the system's
// reason.
std::optional<QString> make_output_folder(const QString& folder);
// "无法创建输出目录：{folder}".
QString output_folder_error_text(const QString& folder);

// The job for the request, its folder trimmed. Its first signals are the two header lines,
// then the notes; it makes the folder itself and fails every file when that cannot be done.
std::shared_ptr<BatchJob> make_batch_job(const BatchRequest& request);

// The two lines a batch's log starts with: a rule of 50 "=", then what runs where (the folder
// made absolute).
QStringList document_batch_header(const QString& target_format, const QString& out_dir);
QStringList image_batch_header(const QString& out_dir);

// The status shown from a stop request until the batch has ended.
QString stopping_status_text();

}  // namespace lx
