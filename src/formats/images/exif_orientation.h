#pragma once

#include <QByteArray>

namespace lx {

// What an image file's EXIF block says about showing it: the orientation (1 to 8, as cameras
// record how the picture must be turned to stand upright; 1 when absent or out of range) and
// the resolution in dots per inch (0 when absent).
struct ExifInfo {
    int orientation = 1;
    double x_dpi = 0;
    double y_dpi = 0;
};

// The EXIF block of a JPEG (APP1), PNG (eXIf chunk) or WebP (EXIF chunk) file's bytes; the
// defaults for any other file or one without a readable block.
ExifInfo image_exif(const QByteArray& file);

// The EXIF orientation of a JPEG, PNG or WebP file's bytes, as image_exif gives it.
int exif_orientation(const QByteArray& file);

// The EXIF orientation of a JPEG file's bytes; 1 for any other file.
int jpeg_exif_orientation(const QByteArray& jpeg);

}  // namespace lx
