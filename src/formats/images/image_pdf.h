#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace lx {

class Image;

// The size in points of a page that shows an image of `width` × `height` pixels (as it stands
// upright) at its recorded resolution; where it records none, or one below 100 or above 1200
// dpi (phones say 72), the image fitted into A4 in its own orientation.
QSizeF image_page_size(int width, int height, double x_dpi, double y_dpi);

// Writes an image file as a PDF at `pdf_path` (exactly there), one page per image: `file` is
// the file's bytes and `pages` its images as Image::open_file_pages decodes them (upright).
// A one-page JPEG keeps its bytes as they are (DCT, CMYK included) and a PNG in grey, RGB or
// palette without transparency its compressed data, each shown upright through the page's
// drawing as its EXIF orientation says; every other image is stored losslessly in its own
// colour form (image_stream.h). Page sizes follow image_page_size. `text_layers[i]`, when
// present and not empty, is a text layer PDF laid over page i (write_pdf_with_text_layers).
// Throws lx::Error when the file cannot be written.
void write_image_pdf(const QByteArray& file, const std::vector<Image>& pages,
                     const QStringList& text_layers, const QString& pdf_path);

// Whether write_image_pdf keeps `file` (a one-image JPEG or PNG) as its bytes: its `pages` are
// then only counted, and may be a reduced copy.
bool image_pdf_keeps_file(const QByteArray& file);

}  // namespace lx
