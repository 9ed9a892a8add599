#include "formats/images/exif_orientation.h"

#include <cstdint>

namespace lx {

namespace {

constexpr int kOrientationTag = 0x0112;

class Reader {
public:
    Reader(const QByteArray& bytes, qsizetype start, qsizetype end)
        : bytes_(bytes), start_(start), end_(end) {}

    bool big_endian = false;

    // Whether `length` bytes at `offset` (relative to the start) lie inside the block.
    bool has(qsizetype offset, qsizetype length) const {
        return offset >= 0 && length >= 0 && start_ + offset + length <= end_;
    }
    std::uint32_t u16(qsizetype offset) const { return read(offset, 2); }
    std::uint32_t u32(qsizetype offset) const { return read(offset, 4); }

private:
    std::uint32_t read(qsizetype offset, int length) const {
        std::uint32_t value = 0;
        for (int i = 0; i < length; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes_[start_ + offset + i]);
            value = big_endian ? (value << 8) | byte : value | (std::uint32_t(byte) << (8 * i));
        }
        return value;
    }

    const QByteArray& bytes_;
    qsizetype start_;
    qsizetype end_;
};

constexpr int kXResolutionTag = 0x011A;
constexpr int kYResolutionTag = 0x011B;
constexpr int kResolutionUnitTag = 0x0128;

// A RATIONAL at `offset`, 0 when it lies outside the block or divides by zero.
double rational(const Reader& r, qsizetype offset) {
    if (!r.has(offset, 8)) return 0;
    const std::uint32_t den = r.u32(offset + 4);
    return den == 0 ? 0 : double(r.u32(offset)) / den;
}

// The orientation and resolution in a TIFF structure (the body of an EXIF block), from IFD0.
ExifInfo info_in_tiff(const QByteArray& bytes, qsizetype start, qsizetype end) {
    ExifInfo info;
    Reader r(bytes, start, end);
    if (!r.has(0, 8)) return info;
    const QByteArray order = bytes.mid(start, 2);
    if (order == "MM") {
        r.big_endian = true;
    } else if (order != "II") {
        return info;
    }
    if (r.u16(2) != 42) return info;
    const qsizetype ifd = r.u32(4);
    if (!r.has(ifd, 2)) return info;
    const int entries = static_cast<int>(r.u16(ifd));
    int unit = 2;  // inches unless the block says centimetres
    double x = 0, y = 0;
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = ifd + 2 + 12 * qsizetype(i);
        if (!r.has(entry, 12)) break;
        const std::uint32_t tag = r.u16(entry);
        if (tag == kOrientationTag) {
            const int value = static_cast<int>(r.u16(entry + 8));  // a SHORT, first in its field
            info.orientation = value >= 1 && value <= 8 ? value : 1;
        } else if (tag == kXResolutionTag) {
            x = rational(r, r.u32(entry + 8));
        } else if (tag == kYResolutionTag) {
            y = rational(r, r.u32(entry + 8));
        } else if (tag == kResolutionUnitTag) {
            unit = static_cast<int>(r.u16(entry + 8));
        }
    }
    if (unit == 2 || unit == 3) {
        const double per_inch = unit == 3 ? 2.54 : 1.0;
        info.x_dpi = x * per_inch;
        info.y_dpi = (y > 0 ? y : x) * per_inch;
    }
    return info;
}

std::uint32_t be32(const QByteArray& b, qsizetype at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

std::uint32_t le32(const QByteArray& b, qsizetype at) {
    return std::uint8_t(b[at]) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}

ExifInfo jpeg_exif(const QByteArray& jpeg) {
    qsizetype at = 2;
    // Walk the marker segments up to the image data; EXIF lives in an APP1 segment.
    while (at + 4 <= jpeg.size()) {
        if (static_cast<std::uint8_t>(jpeg[at]) != 0xFF) return {};
        const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return {};  // image data or end: no EXIF before it
        const qsizetype length =
            (qsizetype(std::uint8_t(jpeg[at + 2])) << 8) | std::uint8_t(jpeg[at + 3]);
        const qsizetype body = at + 4;
        const qsizetype end = at + 2 + length;
        if (length < 2 || end > jpeg.size()) return {};
        if (marker == 0xE1 && length >= 8 && jpeg.mid(body, 6) == QByteArray("Exif\0\0", 6)) {
            return info_in_tiff(jpeg, body + 6, end);
        }
        at = end;
    }
    return {};
}

// PNG keeps EXIF in an eXIf chunk (the TIFF structure itself), before the image data.
ExifInfo png_exif(const QByteArray& png) {
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const qsizetype length = be32(png, at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length < 0 || at + 12 + length > png.size()) return {};
        if (type == "eXIf") return info_in_tiff(png, at + 8, at + 8 + length);
        if (type == "IDAT" || type == "IEND") return {};
        at += 12 + length;
    }
    return {};
}

// WebP keeps EXIF in a RIFF chunk "EXIF", the TIFF structure, sometimes after "Exif\0\0".
ExifInfo webp_exif(const QByteArray& webp) {
    qsizetype at = 12;
    while (at + 8 <= webp.size()) {
        const qsizetype length = le32(webp, at + 4);
        if (length < 0 || at + 8 + length > webp.size()) return {};
        if (webp.mid(at, 4) == "EXIF") {
            const qsizetype body = at + 8;
            const qsizetype skip = webp.mid(body, 6) == QByteArray("Exif\0\0", 6) ? 6 : 0;
            return info_in_tiff(webp, body + skip, body + length);
        }
        at += 8 + length + (length & 1);  // chunks are padded to an even length
    }
    return {};
}

}  // namespace

ExifInfo image_exif(const QByteArray& file) {
    if (file.startsWith("\xFF\xD8")) return jpeg_exif(file);
    if (file.startsWith("\x89PNG\r\n\x1a\n")) return png_exif(file);
    if (file.size() >= 12 && file.startsWith("RIFF") && file.mid(8, 4) == "WEBP") {
        return webp_exif(file);
    }
    return {};
}

int exif_orientation(const QByteArray& file) {
    return image_exif(file).orientation;
}

int jpeg_exif_orientation(const QByteArray& jpeg) {
    return jpeg.startsWith("\xFF\xD8") ? jpeg_exif(jpeg).orientation : 1;
}

}  // namespace lx
