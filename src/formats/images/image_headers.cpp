/*
 * Walks the bytes of a JPEG or PNG from segment to segment, or chunk to chunk, gathering size,
 * resolution and, for PNG, the compressed rows, without decoding a pixel. Both readers give
 * nothing as soon as they meet a form they do not take. The byte helpers leave bounds to their
 * callers, so the loops check that a segment or chunk fits before reading inside it. When the
 * format's own resolution is missing, both turn to the EXIF block.
 */
#include "formats/images/image_headers.h"

#include <algorithm>
#include <cstdint>

#include "formats/images/exif_orientation.h"

namespace lx {

namespace {

// Where char is signed, a plain read of 0xFF would give -1 and match no marker.
int u8(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint8_t>(b[at]);
}

int be16(const QByteArray& b, qsizetype at) {
    return (u8(b, at) << 8) | u8(b, at + 1);
}

// Widened to 64 bits before the shift: a high half of 0x8000 or more would overflow an int.
qint64 be32(const QByteArray& b, qsizetype at) {
    return (qint64(be16(b, at)) << 16) | be16(b, at + 2);
}

// C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) lie in the frame range but
// carry no frame header.
bool is_frame_marker(int m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

std::optional<JpegHeaders> read_jpeg_headers(const QByteArray& jpeg) {
    if (!jpeg.startsWith("\xFF\xD8")) return std::nullopt;
    JpegHeaders out;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        if (u8(jpeg, at) != 0xFF) return std::nullopt;
        const int marker = u8(jpeg, at + 1);
        // Steps one byte, so that the second 0xFF becomes the lead byte of the next marker.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        // Compressed data follows a scan header, so the walk ends there; a frame not found by then
        // leaves the size at 0 and is refused below.
        if (marker == 0xDA || marker == 0xD9) break;
        // The length counts its own two bytes but not the marker's, hence the minimum of 2 and the
        // step of 2 + length: a length of 16 moves 18 bytes.
        const qsizetype length = be16(jpeg, at + 2);
        const qsizetype body = at + 4;
        if (length < 2 || at + 2 + length > jpeg.size()) return std::nullopt;
        if (marker == 0xE0 && length >= 14 && jpeg.mid(body, 5) == QByteArray("JFIF\0", 5)) {
            const int units = u8(jpeg, body + 7);
            // Unit 2 is dots per centimetre: 118 gives 299.72 dpi. Unit 0 gives only an aspect
            // ratio, so the result stays 0 and EXIF is asked.
            const double per_inch = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
            out.x_dpi = be16(jpeg, body + 8) * per_inch;
            out.y_dpi = be16(jpeg, body + 10) * per_inch;
        } else if (marker == 0xEE && length >= 7 && jpeg.mid(body, 5) == "Adobe") {
            out.adobe = true;
        } else if (is_frame_marker(marker)) {
            // Baseline, extended and progressive Huffman frames of 8 bits are what PDF reads.
            if ((marker != 0xC0 && marker != 0xC1 && marker != 0xC2) || length < 8 ||
                u8(jpeg, body) != 8) {
                return std::nullopt;
            }
            out.height = be16(jpeg, body + 1);
            out.width = be16(jpeg, body + 3);
            out.components = u8(jpeg, body + 5);
        }
        at += 2 + length;
    }
    if (out.width <= 0 || out.height <= 0) return std::nullopt;
    if (out.components != 1 && out.components != 3 && out.components != 4) return std::nullopt;
    if (out.x_dpi <= 0 || out.y_dpi <= 0) {
        const ExifInfo exif = image_exif(jpeg);
        out.x_dpi = exif.x_dpi;
        out.y_dpi = exif.y_dpi;
    }
    return out;
}

std::optional<PngHeaders> read_png_headers(const QByteArray& png) {
    // 33 bytes are the signature (8) and a whole IHDR chunk (4 + 4 + 13 + 4), which covers the
    // fixed offsets read below.
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 33 || png.mid(12, 4) != "IHDR") {
        return std::nullopt;
    }
    PngHeaders out;
    // Capped before the cast, as a 32-bit value above 0x7fffffff would not fit an int.
    out.width = static_cast<int>(std::min<qint64>(be32(png, 16), 0x7fffffff));
    out.height = static_cast<int>(std::min<qint64>(be32(png, 20), 0x7fffffff));
    out.bits = u8(png, 24);
    out.colour_type = u8(png, 25);
    const int interlace = u8(png, 28);
    if (interlace != 0 || (out.colour_type != 0 && out.colour_type != 2 && out.colour_type != 3)) {
        return std::nullopt;
    }
    if (out.width <= 0 || out.height <= 0) return std::nullopt;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const qint64 length = be32(png, at);
        const QByteArray type = png.mid(at + 4, 4);
        if (at + 12 + length > png.size()) return std::nullopt;
        const qsizetype body = at + 8;
        if (type == "tRNS") return std::nullopt;  // transparency: drawn from the decoded pixels
        if (type == "PLTE") out.palette = png.mid(body, length);
        // The chunks cut one zlib stream at arbitrary points, so they are joined in file order.
        if (type == "IDAT") out.data += png.mid(body, length);
        if (type == "pHYs" && length >= 9 && u8(png, body + 8) == 1) {
            out.x_dpi = be32(png, body) * 0.0254;  // per metre
            out.y_dpi = be32(png, body + 4) * 0.0254;
        }
        if (type == "IEND") break;
        at += 12 + length;
    }
    if (out.data.isEmpty() || (out.colour_type == 3 && out.palette.size() < 3)) {
        return std::nullopt;
    }
    if (out.x_dpi <= 0 || out.y_dpi <= 0) {
        const ExifInfo exif = image_exif(png);
        out.x_dpi = exif.x_dpi;
        out.y_dpi = exif.y_dpi;
    }
    return out;
}

}  // namespace lx
