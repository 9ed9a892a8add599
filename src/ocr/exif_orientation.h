#pragma once

#include <QByteArray>

namespace lx {

// The EXIF orientation of a JPEG file's bytes (1 to 8, as cameras record how the picture must
// be turned to stand upright); 1 when the file is no JPEG, has no EXIF block, or the tag is
// missing or out of range.
int jpeg_exif_orientation(const QByteArray& jpeg);

}  // namespace lx
