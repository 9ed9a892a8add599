/*
 * Writes images as a PDF with one page per image, and lays text over the pages that have some. A
 * single image goes in from its file's own data when a JPEG or PNG stream can be made of it;
 * otherwise the decoded pixels are packed. Both ways take the page size from image_page_size and
 * draw through add_page. With text layers the pages go first to a scratch file, from which a
 * second step makes the final PDF.
 */
#include "formats/images/image_pdf.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "common/errors.h"
#include "common/scratch_dir.h"
#include "formats/images/exif_orientation.h"
#include "formats/images/image.h"
#include "formats/images/image_stream.h"
#include "formats/pdf/pdf_text_layers.h"
#include "formats/pdf/qpdf_flate.h"

namespace lx {

namespace {

// A4 in points: 210 mm / 25.4 × 72 = 595.276, and 297 mm gives 841.89.
constexpr double kA4Short = 595.276;
constexpr double kA4Long = 841.89;
// The resolutions an image's header may claim and be believed (a page size is taken from
// them); not the OCR resolution, which the batch's plan decides.
constexpr double kMinPlausibleDpi = 100;
constexpr double kMaxPlausibleDpi = 1200;

// Fixed notation, because PDF numbers allow no exponent. The four decimals guarantee a point, so
// stripping zeros stops there: 100.0000 becomes "100", not "1".
std::string num(double v) {
    QByteArray text = QByteArray::number(v, 'f', 4);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text.toStdString();
}

// The matrix that draws the unit square of a stored image onto a page of size `page` so that
// it shows upright as EXIF orientation `o` says (2 to 8 mirror and/or turn the picture).
std::string placement(int o, QSizeF page) {
    // The matrix maps (x, y) to (a·x + c·y + e, b·x + d·y + f), and a stored image has its top row
    // at y = 1. A negative factor throws the picture off the page, and e or f brings it back.
    // `page` must be the upright size.
    const double w = page.width(), h = page.height();
    double a = w, b = 0, c = 0, d = h, e = 0, f = 0;
    switch (o) {
        case 2:
            a = -w, e = w;
            break;
        case 3:
            a = -w, e = w, d = -h, f = h;
            break;
        case 4:
            d = -h, f = h;
            break;
        case 5:
            a = 0, d = 0, c = -w, e = w, b = -h, f = h;
            break;
        // A quarter turn clockwise: the stored top left corner (0, 1) lands on (w, h), the top
        // right of the page.
        case 6:
            a = 0, d = 0, c = w, b = -h, f = h;
            break;
        case 7:
            a = 0, d = 0, c = w, b = h;
            break;
        case 8:
            a = 0, d = 0, c = -w, e = w, b = h;
            break;
        default:
            break;
    }
    return num(a) + ' ' + num(b) + ' ' + num(c) + ' ' + num(d) + ' ' + num(e) + ' ' + num(f);
}

// `image` must belong to `pdf`, and its resource name must match the one the content draws. Pages
// are appended, so the order of calls is the page order that text layers are numbered by.
void add_page(QPDF& pdf, QPDFObjectHandle image, QSizeF size, int orientation) {
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 " + num(size.width()) + ' ' + num(size.height()) + "] >>"));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    const std::string content = "q " + placement(orientation, size) + " cm /Im0 Do Q\n";
    page.replaceKey("/Contents", pdf.newStream(content));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
}

void write(QPDF& pdf, const QString& path) {
    write_qpdf_file(pdf, path, [](QPDFWriter& writer) {
        writer.setStreamDataMode(qpdf_s_preserve);  // the images' data exactly as stored
        // The file ID is derived from the content rather than from the time of writing.
        writer.setDeterministicID(true);
    });
}

}  // namespace

QSizeF image_page_size(int width, int height, double x_dpi, double y_dpi) {
    // Dots per metre (PNG) or centimetre (JFIF) come back as 299.9994 for 300 dpi.
    x_dpi = std::round(x_dpi * 100) / 100;
    // 299.9994 becomes 29999.94, rounds to 30000 and gives 300.
    y_dpi = std::round(y_dpi * 100) / 100;
    const auto plausible = [](double dpi) {
        return dpi >= kMinPlausibleDpi && dpi <= kMaxPlausibleDpi;
    };
    // Both axes must be believable, else neither is used. 2480×3508 pixels at 300 dpi give
    // 595.2×841.92 points.
    if (plausible(x_dpi) && plausible(y_dpi)) {
        return {width * 72.0 / x_dpi, height * 72.0 / y_dpi};
    }
    const bool landscape = width > height;
    const double box_w = landscape ? kA4Long : kA4Short;
    const double box_h = landscape ? kA4Short : kA4Long;
    // The smaller ratio fits the image inside A4 with its proportions kept: 1000×500 takes
    // min(0.842, 1.191) and becomes 841.89×420.945 points. The floor of 1 avoids dividing by zero.
    const double scale = std::min(box_w / std::max(width, 1), box_h / std::max(height, 1));
    return {width * scale, height * scale};
}

void write_image_pdf(const QByteArray& file, const std::vector<Image>& pages,
                     const QStringList& text_layers, const QString& pdf_path) {
    const ScratchDir scratch(QStringLiteral("lx_imagepdf"));
    const QString images_only = scratch.file_path(QStringLiteral("images.pdf"));
    QMap<int, QString> layers;
    // Entry i belongs to page i + 1; an empty entry leaves its page without a layer.
    for (qsizetype i = 0; i < text_layers.size(); ++i) {
        if (!text_layers[i].isEmpty()) layers.insert(static_cast<int>(i + 1), text_layers[i]);
    }
    const QString target = layers.isEmpty() ? pdf_path : images_only;
    try {
        QPDF pdf;
        pdf.emptyPDF();
        std::optional<ImageStream> kept;
        // `file` is the bytes of one file, so it can stand in for the pages only when there is a
        // single one.
        if (pages.size() == 1) {
            kept = jpeg_image_stream(pdf, file);
            if (!kept) kept = png_image_stream(pdf, file);
        }
        if (kept) {
            // The stored pixels are not turned, so the page matrix must do it. Orientations 5 to 8
            // swap the axes, and the resolutions swap with them: 4000×3000 at 300 dpi with
            // orientation 6 makes a page of 720×960 points.
            const int o = exif_orientation(file);
            const bool turned = o >= 5;
            const int upright_w = turned ? kept->height : kept->width;
            const int upright_h = turned ? kept->width : kept->height;
            const QSizeF size =
                image_page_size(upright_w, upright_h, turned ? kept->y_dpi : kept->x_dpi,
                                turned ? kept->x_dpi : kept->y_dpi);
            add_page(pdf, kept->xobject, size, o);
        } else {
            for (const Image& page : pages) {
                const QPDFObjectHandle image =
                    packed_image_stream(pdf, page.packed_pixels(), page.width(), page.height());
                const QSizeF size = image_page_size(page.width(), page.height(), page.resolution(),
                                                    page.y_resolution());
                // Orientation 1, since decoding has already applied the EXIF turn; passing it
                // again would turn the picture twice.
                add_page(pdf, image, size, 1);
            }
        }
        write(pdf, target);
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        // Names the path the caller asked for, even when the scratch file was the one being
        // written.
        throw Error(QStringLiteral("无法写入 PDF %1：%2")
                        .arg(QDir::toNativeSeparators(pdf_path), QString::fromUtf8(e.what())));
    }
    if (!layers.isEmpty()) write_pdf_with_text_layers(images_only, layers, pdf_path);
}

// Tries the same two stream makers as write_image_pdf, on a throwaway document, so the answer
// follows that function's choice for a single image. An exception counts as no.
bool image_pdf_keeps_file(const QByteArray& file) {
    try {
        QPDF pdf;
        pdf.emptyPDF();
        return jpeg_image_stream(pdf, file) || png_image_stream(pdf, file);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace lx
