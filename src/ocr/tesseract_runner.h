#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "common/stop_flag.h"
#include "common/tool_paths.h"

namespace lx {

class Image;

// The message for every OCR call made while Tesseract was not found at start-up.
QString tesseract_missing_message();

// Runs Tesseract once on a copy of the image file, in a scratch folder of its own (a path
// Tesseract can open on every system, whatever the user's file is called), and
// returns the text it wrote, decoded and trimmed. An empty or absent `lang` means
// "chi_sim+eng"; a `dpi` of 0 or absent gives Tesseract no "--dpi". `Orientation::Detect`, with
// Tesseract's orientation data at hand, adds "--psm 1" so that a picture lying on its side or
// upside down is read upright; it costs about a third more time per image. The child runs
// with OMP_THREAD_LIMIT=1 unless the user's environment sets it: Tesseract's own threads make it
// several times slower on small machines, where whole pages run side by side instead. A set
// `cancel` flag kills the run and fails the call with ocr_cancelled_message().
// CheckWhenDoubtful reads the page as it is and, when Tesseract's word confidence is low and its
// orientation data says the page is turned, reads it again turned upright, keeping the better
// reading; pages that read well cost nothing more.
// A run that dies by a signal or a crash (and not by our cancel or time limit) is run once
// more before the call fails; a time limit scaled by the image's pixels ends a run that hangs.
enum class Orientation { AsIs, Detect, CheckWhenDoubtful };

// The invisible text layer of the page, made from the words' boxes of the same recognition
// (hOCR) and written to `path` when the run succeeds: a one-page PDF of the image's size at the
// given resolution (72 dpi when none is given) holding only the words (write_ocr_text_layer).
// A page CheckWhenDoubtful reads better turned upright gets the layer of that reading, set to
// be shown turned back (/Rotate) the way the page lies.
struct PdfPageOutput {
    QString path;
};

QString run_tesseract(const ToolPaths& tools, const QString& input_image_path, const QString& lang,
                      std::optional<int> dpi = std::nullopt,
                      Orientation orientation = Orientation::AsIs, const StopFlag* cancel = nullptr,
                      const PdfPageOutput* pdf = nullptr);

// As run_tesseract, for an image file the program itself wrote into a scratch folder of its
// own: Tesseract reads it where it is, with no copy.
QString run_tesseract_on_scratch_file(const ToolPaths& tools, const QString& image_in_scratch,
                                      const QString& lang, std::optional<int> dpi,
                                      Orientation orientation, const StopFlag* cancel = nullptr,
                                      const PdfPageOutput* pdf = nullptr);

// Saves an image in memory as PNG ("RGB" and "L" unchanged, every other mode converted to
// "RGB" first) and runs run_tesseract on it.
QString run_tesseract_on_image(const ToolPaths& tools, const Image& img, const QString& lang,
                               std::optional<int> dpi = std::nullopt,
                               Orientation orientation = Orientation::AsIs,
                               const StopFlag* cancel = nullptr,
                               const PdfPageOutput* pdf = nullptr);

// Opens an image file and recognises it, detecting how it is turned (photos often lie on their
// side); the image's own resolution travels in the PNG Tesseract reads. Every page of a multi-page
// TIFF is recognised, and the page texts are joined with a blank line.
QString ocr_image_to_text(const ToolPaths& tools, const QString& image_path, const QString& lang,
                          const StopFlag* cancel = nullptr);

// Recognises an image file as ocr_image_to_text does and also writes it as a searchable PDF at
// pdf_path (write_image_pdf: a JPEG or PNG kept byte for byte, other images losslessly), each
// page with the invisible text of its recognition over it. Returns the text.
QString ocr_image_to_pdf(const ToolPaths& tools, const QString& image_path, const QString& lang,
                         const QString& pdf_path, const StopFlag* cancel = nullptr);

// The error a recognition ends with when its cancel flag was set: the Tesseract run was
// killed and its result is of no use.
QString ocr_cancelled_message();

// How long one Tesseract run may take before it is killed and its image or page fails with
// "Tesseract 超过 N 秒仍未完成…": base_ms plus ms_per_megapixel for each started million
// pixels of the image (read from its header). Process-wide; tests shorten it.
struct TesseractTimeLimit {
    qint64 base_ms = 0;
    qint64 ms_per_megapixel = 0;
};
TesseractTimeLimit tesseract_time_limit();
void set_tesseract_time_limit(const TesseractTimeLimit& limit);

}  // namespace lx
