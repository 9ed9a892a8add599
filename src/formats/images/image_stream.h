#pragma once

#include <QByteArray>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace lx {

struct PackedPixels;

// An image XObject for a PDF and what the page needs to know of it: the stored size in pixels
// and the resolution the file records (0 when none).
struct ImageStream {
    QPDFObjectHandle xobject;
    int width = 0;
    int height = 0;
    double x_dpi = 0;
    double y_dpi = 0;
};

// A JPEG file's bytes as they are (DCTDecode; grey, RGB or CMYK, an Adobe CMYK one with the
// inverted /Decode such files need), with its resolution; absent where read_jpeg_headers
// (image_headers.h) refuses the file.
std::optional<ImageStream> jpeg_image_stream(QPDF& pdf, const QByteArray& jpeg);

// A PNG file's compressed data as it is (FlateDecode with the PNG predictors), for grey, RGB
// and palette images that are not interlaced and have no transparency, with its resolution;
// absent where read_png_headers (image_headers.h) refuses the file.
std::optional<ImageStream> png_image_stream(QPDF& pdf, const QByteArray& png);

// Decoded pixels, compressed losslessly in their own form: 1-bit as 1-bit (black is 1), grey
// as grey, palette as /Indexed, RGB as RGB, transparency as an /SMask.
QPDFObjectHandle packed_image_stream(QPDF& pdf, const PackedPixels& pixels, int width, int height);

}  // namespace lx
