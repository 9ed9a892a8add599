#include "ocr/exif_orientation.h"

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

// The orientation in a TIFF structure (the body of an EXIF block), read from IFD0.
int orientation_in_tiff(const QByteArray& bytes, qsizetype start, qsizetype end) {
    Reader r(bytes, start, end);
    if (!r.has(0, 8)) return 1;
    const QByteArray order = bytes.mid(start, 2);
    if (order == "MM") {
        r.big_endian = true;
    } else if (order != "II") {
        return 1;
    }
    if (r.u16(2) != 42) return 1;
    const qsizetype ifd = r.u32(4);
    if (!r.has(ifd, 2)) return 1;
    const int entries = static_cast<int>(r.u16(ifd));
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = ifd + 2 + 12 * qsizetype(i);
        if (!r.has(entry, 12)) return 1;
        if (r.u16(entry) != kOrientationTag) continue;
        const int value = static_cast<int>(r.u16(entry + 8));  // a SHORT, first in its field
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace

int jpeg_exif_orientation(const QByteArray& jpeg) {
    if (!jpeg.startsWith("\xFF\xD8")) return 1;
    qsizetype at = 2;
    // Walk the marker segments up to the image data; EXIF lives in an APP1 segment.
    while (at + 4 <= jpeg.size()) {
        if (static_cast<std::uint8_t>(jpeg[at]) != 0xFF) return 1;
        const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // image data or end: no EXIF before it
        const qsizetype length =
            (qsizetype(std::uint8_t(jpeg[at + 2])) << 8) | std::uint8_t(jpeg[at + 3]);
        const qsizetype body = at + 4;
        const qsizetype end = at + 2 + length;
        if (length < 2 || end > jpeg.size()) return 1;
        if (marker == 0xE1 && length >= 8 && jpeg.mid(body, 6) == QByteArray("Exif\0\0", 6)) {
            return orientation_in_tiff(jpeg, body + 6, end);
        }
        at = end;
    }
    return 1;
}

}  // namespace lx
