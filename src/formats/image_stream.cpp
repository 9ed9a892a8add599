#include "formats/image_stream.h"

#include <cstdint>
#include <string>

#include "formats/qpdf_flate.h"
#include "ocr/exif_orientation.h"
#include "ocr/image.h"

namespace lx {

namespace {

int u8(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint8_t>(b[at]);
}

int be16(const QByteArray& b, qsizetype at) {
    return (u8(b, at) << 8) | u8(b, at + 1);
}

qint64 be32(const QByteArray& b, qsizetype at) {
    return (qint64(be16(b, at)) << 16) | be16(b, at + 2);
}

QPDFObjectHandle name(const char* n) {
    return QPDFObjectHandle::newName(n);
}

QPDFObjectHandle image_xobject(QPDF& pdf, const std::string& data, int width, int height, int bits,
                               QPDFObjectHandle colour_space) {
    QPDFObjectHandle stream = pdf.newStream(data);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", name("/XObject"));
    dict.replaceKey("/Subtype", name("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
    dict.replaceKey("/ColorSpace", colour_space);
    return stream;
}

QPDFObjectHandle indexed(const QByteArray& palette) {
    const auto count = static_cast<int>(palette.size() / 3);
    return QPDFObjectHandle::newArray(
        {name("/Indexed"), name("/DeviceRGB"), QPDFObjectHandle::newInteger(count - 1),
         QPDFObjectHandle::newString(std::string(palette.constData(), size_t(count) * 3))});
}

bool is_frame_marker(int m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

std::optional<ImageStream> jpeg_image_stream(QPDF& pdf, const QByteArray& jpeg) {
    if (!jpeg.startsWith("\xFF\xD8")) return std::nullopt;
    ImageStream out;
    int components = 0;
    bool adobe = false;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
        if (u8(jpeg, at) != 0xFF) return std::nullopt;
        const int marker = u8(jpeg, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;
        const qsizetype length = be16(jpeg, at + 2);
        const qsizetype body = at + 4;
        if (length < 2 || at + 2 + length > jpeg.size()) return std::nullopt;
        if (marker == 0xE0 && length >= 14 && jpeg.mid(body, 5) == QByteArray("JFIF\0", 5)) {
            const int units = u8(jpeg, body + 7);
            const double per_inch = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
            out.x_dpi = be16(jpeg, body + 8) * per_inch;
            out.y_dpi = be16(jpeg, body + 10) * per_inch;
        } else if (marker == 0xEE && length >= 7 && jpeg.mid(body, 5) == "Adobe") {
            adobe = true;
        } else if (is_frame_marker(marker)) {
            // Baseline, extended and progressive Huffman frames of 8 bits are what PDF reads.
            if ((marker != 0xC0 && marker != 0xC1 && marker != 0xC2) || length < 8 ||
                u8(jpeg, body) != 8) {
                return std::nullopt;
            }
            out.height = be16(jpeg, body + 1);
            out.width = be16(jpeg, body + 3);
            components = u8(jpeg, body + 5);
        }
        at += 2 + length;
    }
    if (out.width <= 0 || out.height <= 0) return std::nullopt;
    if (components != 1 && components != 3 && components != 4) return std::nullopt;
    if (out.x_dpi <= 0 || out.y_dpi <= 0) {
        const ExifInfo exif = image_exif(jpeg);
        out.x_dpi = exif.x_dpi;
        out.y_dpi = exif.y_dpi;
    }
    const char* space = components == 1   ? "/DeviceGray"
                        : components == 3 ? "/DeviceRGB"
                                          : "/DeviceCMYK";
    out.xobject = image_xobject(pdf, std::string(), out.width, out.height, 8, name(space));
    out.xobject.replaceStreamData(std::string(jpeg.constData(), size_t(jpeg.size())),
                                  name("/DCTDecode"), QPDFObjectHandle::newNull());
    if (components == 4 && adobe) {
        // Adobe's CMYK JPEGs store the inks inverted.
        out.xobject.getDict().replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    }
    return out;
}

std::optional<ImageStream> png_image_stream(QPDF& pdf, const QByteArray& png) {
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 33 || png.mid(12, 4) != "IHDR") {
        return std::nullopt;
    }
    ImageStream out;
    out.width = static_cast<int>(be32(png, 16));
    out.height = static_cast<int>(be32(png, 20));
    const int bits = u8(png, 24), colour_type = u8(png, 25), interlace = u8(png, 28);
    if (interlace != 0 || (colour_type != 0 && colour_type != 2 && colour_type != 3)) {
        return std::nullopt;
    }
    if (out.width <= 0 || out.height <= 0) return std::nullopt;
    QByteArray palette, data;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const qint64 length = be32(png, at);
        const QByteArray type = png.mid(at + 4, 4);
        if (at + 12 + length > png.size()) return std::nullopt;
        const qsizetype body = at + 8;
        if (type == "tRNS") return std::nullopt;  // transparency: drawn from the decoded pixels
        if (type == "PLTE") palette = png.mid(body, length);
        if (type == "IDAT") data += png.mid(body, length);
        if (type == "pHYs" && length >= 9 && u8(png, body + 8) == 1) {
            out.x_dpi = be32(png, body) * 0.0254;  // per metre
            out.y_dpi = be32(png, body + 4) * 0.0254;
        }
        if (type == "IEND") break;
        at += 12 + length;
    }
    if (data.isEmpty() || (colour_type == 3 && palette.size() < 3)) return std::nullopt;
    if (out.x_dpi <= 0 || out.y_dpi <= 0) {
        const ExifInfo exif = image_exif(png);
        out.x_dpi = exif.x_dpi;
        out.y_dpi = exif.y_dpi;
    }
    const int colours = colour_type == 2 ? 3 : 1;
    const QPDFObjectHandle space = colour_type == 3   ? indexed(palette)
                                   : colour_type == 2 ? name("/DeviceRGB")
                                                      : name("/DeviceGray");
    out.xobject = image_xobject(pdf, std::string(), out.width, out.height, bits, space);
    // PNG's compressed rows are a zlib stream with a filter byte per row: PDF's predictor 15.
    QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
    parms.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
    parms.replaceKey("/Colors", QPDFObjectHandle::newInteger(colours));
    parms.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
    parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(out.width));
    out.xobject.replaceStreamData(std::string(data.constData(), size_t(data.size())),
                                  name("/FlateDecode"), parms);
    return out;
}

QPDFObjectHandle packed_image_stream(QPDF& pdf, const PackedPixels& pixels, int width, int height) {
    QPDFObjectHandle space = !pixels.palette.isEmpty() ? indexed(pixels.palette)
                             : pixels.colours == 3     ? name("/DeviceRGB")
                                                       : name("/DeviceGray");
    QPDFObjectHandle image = image_xobject(pdf, std::string(), width, height, pixels.bits, space);
    set_flate_stream_data(image, pixels.rows.constData(), size_t(pixels.rows.size()), 9);
    if (pixels.palette.isEmpty() && pixels.colours == 1 && pixels.bits == 1) {
        image.getDict().replaceKey("/Decode", QPDFObjectHandle::parse("[1 0]"));  // 1 is black
    }
    if (!pixels.alpha.isEmpty()) {
        QPDFObjectHandle mask =
            image_xobject(pdf, std::string(), width, height, 8, name("/DeviceGray"));
        set_flate_stream_data(mask, pixels.alpha.constData(), size_t(pixels.alpha.size()), 9);
        image.getDict().replaceKey("/SMask", mask);
    }
    return image;
}

}  // namespace lx
