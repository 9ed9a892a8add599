#pragma once

#include <QByteArray>
#include <optional>

namespace lx {

// What a JPEG file's headers say: its size, colour channels (1, 3 or 4), whether an Adobe
// segment marks its CMYK as stored inverted, and the resolution of its JFIF header or else its
// EXIF block (0 when none). Absent for anything but an 8-bit baseline, extended or progressive
// JPEG with 1, 3 or 4 channels.
struct JpegHeaders {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false;
    double x_dpi = 0;
    double y_dpi = 0;
};
std::optional<JpegHeaders> read_jpeg_headers(const QByteArray& jpeg);

// What a PNG file holds that a PDF image stream can take as it is: size, bits per sample,
// colour type (0 grey, 2 RGB, 3 palette), the palette, the compressed rows (every IDAT chunk
// joined) and the resolution of its pHYs chunk or else its EXIF block. Absent for an
// interlaced PNG, one with transparency or an alpha channel, or a damaged one.
struct PngHeaders {
    int width = 0;
    int height = 0;
    int bits = 0;
    int colour_type = 0;
    QByteArray palette;
    QByteArray data;
    double x_dpi = 0;
    double y_dpi = 0;
};
std::optional<PngHeaders> read_png_headers(const QByteArray& png);

}  // namespace lx
