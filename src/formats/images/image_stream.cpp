#include "formats/images/image_stream.h"

#include <string>

#include "formats/images/image_headers.h"
#include "formats/pdf/qpdf_flate.h"
#include "formats/images/image.h"

namespace lx {

namespace {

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

}  // namespace

std::optional<ImageStream> jpeg_image_stream(QPDF& pdf, const QByteArray& jpeg) {
    const std::optional<JpegHeaders> h = read_jpeg_headers(jpeg);
    if (!h) return std::nullopt;
    ImageStream out{QPDFObjectHandle(), h->width, h->height, h->x_dpi, h->y_dpi};
    const char* space = h->components == 1   ? "/DeviceGray"
                        : h->components == 3 ? "/DeviceRGB"
                                             : "/DeviceCMYK";
    out.xobject = image_xobject(pdf, std::string(), out.width, out.height, 8, name(space));
    out.xobject.replaceStreamData(std::string(jpeg.constData(), size_t(jpeg.size())),
                                  name("/DCTDecode"), QPDFObjectHandle::newNull());
    if (h->components == 4 && h->adobe) {
        // Adobe's CMYK JPEGs store the inks inverted.
        out.xobject.getDict().replaceKey("/Decode", QPDFObjectHandle::parse("[1 0 1 0 1 0 1 0]"));
    }
    return out;
}

std::optional<ImageStream> png_image_stream(QPDF& pdf, const QByteArray& png) {
    const std::optional<PngHeaders> h = read_png_headers(png);
    if (!h) return std::nullopt;
    ImageStream out{QPDFObjectHandle(), h->width, h->height, h->x_dpi, h->y_dpi};
    const int colours = h->colour_type == 2 ? 3 : 1;
    const QPDFObjectHandle space = h->colour_type == 3   ? indexed(h->palette)
                                   : h->colour_type == 2 ? name("/DeviceRGB")
                                                         : name("/DeviceGray");
    out.xobject = image_xobject(pdf, std::string(), out.width, out.height, h->bits, space);
    // PNG's compressed rows are a zlib stream with a filter byte per row: PDF's predictor 15.
    QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
    parms.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
    parms.replaceKey("/Colors", QPDFObjectHandle::newInteger(colours));
    parms.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(h->bits));
    parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(out.width));
    out.xobject.replaceStreamData(std::string(h->data.constData(), size_t(h->data.size())),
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
