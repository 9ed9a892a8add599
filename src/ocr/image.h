#pragma once

#include <QByteArray>
#include <QString>

struct Pix;

namespace lx {

// A raster image of the image library (Leptonica), owned. Reads PNG, JPEG, BMP, TIFF and
// WebP (the first frame of a multi-frame file) from a file or from bytes in memory.
// Failures throw lx::Error with the library's own message.
class Image {
public:
    static Image open_file(const QString& path);
    static Image decode(const QByteArray& bytes);

    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    int width() const;
    int height() const;

    // "L" (8-bit grey), "RGB" (three 8-bit channels), "RGBA", "P" (palette), "1" (one bit per
    // pixel), "L;2", "L;4" (2- and 4-bit grey), "I;16" (16-bit grey).
    QString mode() const;

    // A copy in "RGB". Transparent parts are laid over white, so that dark text on a
    // transparent background stays readable.
    Image converted_to_rgb() const;

    // PNG bytes of the image as it is, without a resolution (pHYs) chunk.
    QByteArray png_bytes() const;
    void save_png(const QString& path) const;

private:
    explicit Image(Pix* pix) : pix_(pix) {}
    Pix* pix_ = nullptr;
};

}  // namespace lx
