#include "ocr/pdf_page_ocr.h"

#include <QFile>
#include <algorithm>
#include <exception>

#include "common/errors.h"
#include "common/scratch_dir.h"
#include "common/startup_values.h"
#include "common/text.h"
#include "ocr/image.h"
#include "ocr/mupdf_page_renderer.h"
#include "ocr/poppler_render.h"
#include "ocr/tesseract_runner.h"

namespace lx {

int effective_ocr_dpi(std::optional<int> dpi) {
    const int r = dpi.value_or(0);
    return r == 0 ? 200 : std::max(r, 72);
}

QString ocr_pdf_by_mupdf(const QString& pdf_path, const QString& lang, std::optional<int> dpi,
                         const StopFlag* stop_evt) {
    if (!TESSERACT_CMD) throw Error(tesseract_missing_message());
    const int resolution = effective_ocr_dpi(dpi);
    const float zoom = static_cast<float>(resolution) / 72.0f;

    MupdfPageRenderer document(pdf_path);
    QStringList texts;
    for (int index = 0; index < document.page_count(); ++index) {
        if (stop_requested(stop_evt)) break;
        const Image page = Image::decode(document.render_png(index, zoom, resolution));
        texts << trim_ws(_run_tesseract_on_image(page, lang, resolution));
    }
    return join_page_texts(texts);
}

QString ocr_pdf_by_poppler(const QString& pdf_path, const QString& lang, std::optional<int> dpi,
                           const StopFlag* stop_evt) {
    if (!TESSERACT_CMD) throw Error(tesseract_missing_message());
    const int resolution = effective_ocr_dpi(dpi);

    ScratchDir scratch(QStringLiteral("lx_pdfocr"));
    QStringList texts;
    for (int page = 1;; ++page) {
        if (stop_requested(stop_evt)) break;
        const QStringList images =
            render_pdf_page_to_png(pdf_path, resolution, page, scratch.path(), POPLER_BIN);
        if (images.isEmpty()) break;
        QString text;
        try {
            text = _run_tesseract(images.first(), lang, resolution);
        } catch (const std::exception&) {
            // A page Tesseract cannot read stays empty; the other pages still count.
        }
        texts << trim_ws(text);
        for (const QString& image : images) QFile::remove(image);
    }
    return join_page_texts(texts);
}

}  // namespace lx
