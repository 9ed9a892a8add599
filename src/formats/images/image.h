#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

struct Pix;

namespace lx {

// The largest image read, and the largest page rendered for OCR. Tesseract refuses an image
// wider or taller than 32767 pixels; past 100 million pixels one page's buffers (decoded,
// converted, encoded and Tesseract's own copies) run to several gigabytes.
inline constexpr int kMaxImageSide = 32767;
inline constexpr qint64 kMaxImagePixels = 100'000'000;

// The most pixels one recognition is given: a larger image is scaled down to it, a larger PDF
// page rendered at the finest resolution within it, so that one page's OCR stays near 150 MB.
// Measured with Tesseract 5.3 (eng): an RGB page takes about 30 MB and 10.7 bytes a pixel
// (7.8 Mpx 114 MB, 10.2 Mpx 139 MB, 11.6 Mpx 153 MB; chi_sim+eng about 80 MB more); a grey
// page of text about 10 bytes a pixel. A4 at 300 dpi is 8.7 Mpx and keeps its resolution; A4 at
// 400 dpi is read at about 320 dpi, A3 at 300 at about 227.
inline constexpr qint64 kOcrPixelBudget = 10'000'000;

// Fails with "图片过大：{w}×{h} 像素，超过 {limit} 的上限" for an image past the limits above.
void check_image_size(qint64 width, qint64 height);

// The size an image file's header gives (PNG, JPEG, BMP, TIFF's first page, WebP), without
// decoding the pixels; an empty size when the header cannot be read.
QSize image_header_size(const QByteArray& bytes);

// The pixels packed to the byte, row after row, as PDF image streams hold them: `colours` 1
// (grey, or palette indexes when `palette` holds RGB triplets) or 3 (RGB), `bits` per sample
// 1, 2, 4, 8 or 16 (big-endian). One-bit grey has 1 for black. `alpha` holds 8-bit coverage
// rows when the image has any transparency, and is empty otherwise.
struct PackedPixels {
    int colours = 1;
    int bits = 8;
    QByteArray rows;
    QByteArray palette;
    QByteArray alpha;
};

// A raster image of the image library (Leptonica), owned. Reads PNG, JPEG, BMP, TIFF and
// WebP from a file or from bytes in memory, with the resolution the file records. A JPEG, PNG
// or WebP is turned upright as its EXIF orientation says. An image past the size limits is
// refused from its header, before its pixels take any memory. Failures throw lx::Error with
// the library's own message.
class Image {
public:
    // The first frame of a multi-frame file.
    static Image open_file(const QString& path);
    static Image decode(const QByteArray& bytes);
    // The file's image scaled down to at most `max_pixels` while it is read, so that a large
    // image never sits whole in memory: a PNG (not interlaced) row by row, each block of rows
    // averaged as it comes; a JPEG through the decoder's own scaling (eighths). Other files, and
    // PNG/JPEG forms that cannot be read so, are decoded whole and scaled. The resolution is
    // scaled with the pixels and the EXIF orientation applied as decode() does.
    static Image decode_within(const QByteArray& bytes, qint64 max_pixels);
    // Every page of a multi-page TIFF, in order; any other file gives its one image.
    static std::vector<Image> open_file_pages(const QString& path);

    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    int width() const;
    int height() const;
    // Dots per inch recorded in the file (horizontal), 0 when it records none.
    int resolution() const;

    // "L" (8-bit grey), "RGB" (three 8-bit channels), "RGBA", "P" (palette), "1" (one bit per
    // pixel), "L;2", "L;4" (2- and 4-bit grey), "I;16" (16-bit grey).
    QString mode() const;

    // A copy in "RGB". Transparent parts are laid over white, so that dark text on a
    // transparent background stays readable.
    Image converted_to_rgb() const;
    // A copy turned clockwise by quarter_turns quarters (0 to 3), its resolution kept.
    Image turned_clockwise(int quarter_turns) const;
    // A copy scaled by `factor` (smoothly), recording `resolution` dots per inch.
    Image scaled(double factor, int resolution) const;
    // This image when it has at most `max_pixels`, else a copy scaled down to them, its
    // resolution scaled alike.
    Image within(qint64 max_pixels) &&;

    // PNG bytes of the image as it is, with its resolution when it has one (a pHYs chunk),
    // so that Tesseract reads the image at its real size rather than guessing.
    QByteArray png_bytes() const;
    void save_png(const QString& path) const;

    // Dots per inch recorded vertically, 0 when none.
    int y_resolution() const;
    // The pixels in their own form (see PackedPixels); modes other than those listed there
    // are given as RGB.
    PackedPixels packed_pixels() const;

private:
    explicit Image(Pix* pix) : pix_(pix) {}

    // A page of a multi-page TIFF is kept as the file's bytes and its number, and decoded
    // anew for each use that needs its pixels, so that a file of hundreds of pages never has
    // more than one decoded at a time. Its size, resolution and mode are read when it is opened.
    struct TiffPage {
        std::shared_ptr<const QByteArray> file;
        int index = 0;
        int width = 0, height = 0, x_res = 0, y_res = 0;
        QString mode;
    };
    explicit Image(TiffPage page) : page_(std::make_unique<TiffPage>(std::move(page))) {}

    // The pixels for one use: the image's own, or a page decoded for the while.
    class Pixels;
    Pixels pixels() const;

    Pix* pix_ = nullptr;
    std::unique_ptr<TiffPage> page_;
};

}  // namespace lx
