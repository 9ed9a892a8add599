// An image file's own bytes as the image PDF and the EXIF reader take them: the EXIF block of a
// JPEG, PNG or WebP, and the JPEG and PNG headers read to keep a file's data in a PDF.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/images/image_headers.h"
#include "formats/images/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const lx::ExifInfo exif = lx::image_exif(bytes);
    if (exif.orientation < 1 || exif.orientation > 8) std::abort();
    if (!(exif.x_dpi >= 0) || !(exif.y_dpi >= 0)) std::abort();
    // What is kept describes a picture, with no more data than the file holds.
    if (const auto jpeg = lx::read_jpeg_headers(bytes)) {
        if (jpeg->width <= 0 || jpeg->height <= 0) std::abort();
    }
    if (const auto png = lx::read_png_headers(bytes)) {
        if (png->width <= 0 || png->height <= 0 || png->data.size() > bytes.size()) std::abort();
        if (png->colour_type == 3 && png->palette.size() < 3) std::abort();
    }
    return 0;
}
