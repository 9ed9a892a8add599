#include "formats/images/image.h"

#include <leptonica/allheaders.h>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <mutex>

#include "common/errors.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "formats/images/exif_orientation.h"

namespace lx {

namespace {

// Leptonica writes its messages to stderr. They are routed here instead: kept for the error
// of the current call on this thread, never printed.
thread_local QStringList* t_messages = nullptr;

void leptonica_message(const char* msg) {
    if (t_messages != nullptr && msg != nullptr) {
        // Without the name of the internal function that speaks ("Error in pixReadMemBmp: ").
        static const QRegularExpression speaker(
            QStringLiteral("^(Error|Warning|Info) in \\w+:\\s*"));
        const QString line = trim_ws(QString::fromLocal8Bit(msg)).remove(speaker);
        if (!line.isEmpty()) t_messages->append(line);
    }
}

// Collects Leptonica's messages on this thread while it lives.
class MessageCapture {
public:
    MessageCapture() {
        static std::once_flag once;
        std::call_once(once, [] { leptSetStderrHandler(leptonica_message); });
        previous_ = t_messages;
        t_messages = &messages_;
    }
    ~MessageCapture() { t_messages = previous_; }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // A failure as the user reads it: the Chinese text, then Leptonica's own words in brackets
    // when it said any. Its first message names the innermost cause ("cannot read compressed
    // BMP files"); the callers above it only add "no pix returned".
    QString explained(const QString& chinese) const {
        return messages_.isEmpty() ? chinese
                                   : QStringLiteral("%1（%2）").arg(chinese, messages_.first());
    }

private:
    QStringList messages_;
    QStringList* previous_ = nullptr;
};

// Leptonica writes a pHYs chunk even for an image without a resolution (as 0 dots per metre);
// the chunk is taken out then, so that a file without a resolution really has none.
QByteArray without_phys_chunk(const QByteArray& png) {
    constexpr qsizetype kSignature = 8;
    QByteArray out = png.left(kSignature);
    qsizetype at = kSignature;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
        const qsizetype length = (qsizetype(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        const qsizetype chunk = 12 + length;                    // length, type, data, CRC
        if (length < 0 || at + chunk > png.size()) return png;  // not what we wrote: keep it
        if (png.mid(at + 4, 4) != "pHYs") out += png.mid(at, chunk);
        at += chunk;
    }
    return at == png.size() ? out : png;
}

// The picture as a camera meant it to be seen: EXIF orientations 2 to 8 mirror and/or turn it
// (clockwise quarter turns). Returns pix itself when nothing is to be done, else a new Pix.
Pix* upright(Pix* pix, int orientation) {
    Pix* out = nullptr;
    switch (orientation) {
        case 2:
            out = pixFlipLR(nullptr, pix);
            break;
        case 3:
            out = pixRotateOrth(pix, 2);
            break;
        case 4:
            out = pixFlipTB(nullptr, pix);
            break;
        case 5:  // transpose
        case 7:  // transverse
            out = pixRotateOrth(pix, 1);
            if (out != nullptr) out = orientation == 5 ? pixFlipLR(out, out) : pixFlipTB(out, out);
            break;
        case 6:
            out = pixRotateOrth(pix, 1);
            break;
        case 8:
            out = pixRotateOrth(pix, 3);
            break;
        default:
            return pix;
    }
    if (out == nullptr) return pix;  // keep the picture as stored rather than lose it
    pixCopyResolution(out, pix);
    pixDestroy(&pix);
    return out;
}

QByteArray read_image_file(const QString& path) {
    // Read through Qt rather than Leptonica's fopen, which cannot take every path on Windows.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法读取图片：%1").arg(file.errorString()));
    }
    return file.readAll();
}

}  // namespace

Image Image::open_file(const QString& path) {
    return decode(read_image_file(path));
}

void check_image_size(qint64 width, qint64 height) {
    const QString size = QStringLiteral("%1×%2 像素").arg(width).arg(height);
    if (width > kMaxImageSide || height > kMaxImageSide) {
        throw Error(
            QStringLiteral("图片过大：%1，超过 每边 %2 像素 的上限").arg(size).arg(kMaxImageSide));
    }
    if (width * height > kMaxImagePixels) {
        constexpr qint64 kYi = 100'000'000;  // 亿
        const QString limit = kMaxImagePixels % kYi == 0
                                  ? QStringLiteral("%1 亿像素").arg(kMaxImagePixels / kYi)
                                  : QStringLiteral("%1 万像素").arg(kMaxImagePixels / 10'000);
        throw Error(QStringLiteral("图片过大：%1，超过 %2 的上限").arg(size, limit));
    }
}

QSize image_header_size(const QByteArray& bytes) {
    if (bytes.size() < 12) return {};
    const MessageCapture capture;  // a header it cannot read is no message for anyone
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    if (pixReadHeaderMem(reinterpret_cast<const l_uint8*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()), &format, &w, &h, &bps, &spp, &cmap)) {
        return {};
    }
    return {w, h};
}

Image Image::decode(const QByteArray& bytes) {
    // Refused before the pixels take memory; a header that cannot be read is left to the
    // decoder, which then fails with its own words.
    const QSize header = image_header_size(bytes);
    if (header.isValid()) check_image_size(header.width(), header.height());
    MessageCapture capture;
    Pix* pix = nullptr;
    if (!bytes.isEmpty()) {
        pix = pixReadMem(reinterpret_cast<const l_uint8*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()));
    }
    if (pix == nullptr) {
        throw Error(capture.explained(QStringLiteral("无法读取图片：图片数据为空或格式无法识别")));
    }
    return Image(upright(pix, exif_orientation(bytes)));
}

std::vector<Image> Image::open_file_pages(const QString& path) {
    const QByteArray bytes = read_image_file(path);
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.constData());
    const auto size = static_cast<size_t>(bytes.size());
    std::vector<Image> pages;
    l_int32 format = IFF_UNKNOWN;
    if (bytes.size() >= 12 && findFileFormatBuffer(data, &format) == 0 &&
        L_FORMAT_IS_TIFF(format)) {
        // Page by page, each one's size checked from its header before it is decoded.
        // Each page is decoded once here, to be known good, and kept only by its number.
        MessageCapture capture;
        const auto shared = std::make_shared<const QByteArray>(bytes);
        for (int n = 0;; ++n) {
            l_int32 w = 0, h = 0, bps = 0, spp = 0, res = 0, cmap = 0, page_format = 0;
            if (readHeaderMemTiff(data, size, n, &w, &h, &bps, &spp, &res, &cmap, &page_format)) {
                break;
            }
            check_image_size(w, h);
            Pix* page = pixReadMemTiff(data, size, n);
            if (page == nullptr) break;
            Image decoded(page);
            pages.push_back(
                Image(TiffPage{shared, n, decoded.width(), decoded.height(), decoded.resolution(),
                               decoded.y_resolution(), decoded.mode()}));
        }
        if (pages.size() == 1) {
            // One page is simply held.
            Pix* page = pixReadMemTiff(data, size, 0);
            if (page != nullptr) pages.front() = Image(page);
        }
        if (!pages.empty()) return pages;
    }
    pages.push_back(decode(bytes));
    return pages;
}

class Image::Pixels {
public:
    Pixels(Pix* pix, bool owned) : pix_(pix), owned_(owned) {}
    ~Pixels() {
        if (owned_) pixDestroy(&pix_);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    Pix* get() const { return pix_; }

private:
    Pix* pix_;
    bool owned_;
};

Image::Pixels Image::pixels() const {
    if (!page_) return Pixels(pix_, false);
    MessageCapture capture;
    Pix* pix = pixReadMemTiff(reinterpret_cast<const l_uint8*>(page_->file->constData()),
                              static_cast<size_t>(page_->file->size()), page_->index);
    if (pix == nullptr) {
        throw Error(capture.explained(
            QStringLiteral("无法读取图片：TIFF 第 %1 页无法解码").arg(page_->index + 1)));
    }
    return Pixels(pix, true);
}

Image::Image(Image&& other) noexcept : pix_(other.pix_), page_(std::move(other.page_)) {
    other.pix_ = nullptr;
}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        pixDestroy(&pix_);
        pix_ = other.pix_;
        other.pix_ = nullptr;
        page_ = std::move(other.page_);
    }
    return *this;
}

Image::~Image() {
    pixDestroy(&pix_);
}

int Image::width() const {
    return page_ ? page_->width : pixGetWidth(pix_);
}
int Image::height() const {
    return page_ ? page_->height : pixGetHeight(pix_);
}
int Image::resolution() const {
    return page_ ? page_->x_res : std::max(pixGetXRes(pix_), 0);
}

QString Image::mode() const {
    if (page_) return page_->mode;
    if (pixGetColormap(pix_) != nullptr) return QStringLiteral("P");
    switch (pixGetDepth(pix_)) {
        case 1:
            return QStringLiteral("1");
        case 2:
            return QStringLiteral("L;2");
        case 4:
            return QStringLiteral("L;4");
        case 8:
            return QStringLiteral("L");
        case 16:
            return QStringLiteral("I;16");
        case 32:
            return pixGetSpp(pix_) == 4 ? QStringLiteral("RGBA") : QStringLiteral("RGB");
        default:
            return QStringLiteral("depth %1").arg(pixGetDepth(pix_));
    }
}

Image Image::converted_to_rgb() const {
    const Pixels own = pixels();
    Pix* const pix = own.get();
    MessageCapture capture;
    Pix* rgb = nullptr;
    if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4) {
        rgb = pixAlphaBlendUniform(pix, 0xffffff00);
    } else {
        rgb = pixConvertTo32(pix);
    }
    if (rgb == nullptr) {
        throw Error(capture.explained(
            QStringLiteral("无法处理图片：%1 模式的图片无法转为 RGB").arg(mode())));
    }
    pixSetSpp(rgb, 3);
    pixCopyResolution(rgb, pix);
    return Image(rgb);
}

Image Image::turned_clockwise(int quarter_turns) const {
    const Pixels own = pixels();
    Pix* const pix = own.get();
    MessageCapture capture;
    Pix* turned = pixRotateOrth(pix, ((quarter_turns % 4) + 4) % 4);
    if (turned == nullptr) throw Error(capture.explained(QStringLiteral("无法处理图片：无法旋转")));
    return Image(turned);
}

Image Image::scaled(double factor, int resolution) const {
    MessageCapture capture;
    Pix* out = pixScale(pix_, static_cast<l_float32>(factor), static_cast<l_float32>(factor));
    if (out == nullptr) throw Error(capture.explained(QStringLiteral("无法处理图片：无法缩放")));
    pixSetResolution(out, resolution, resolution);
    return Image(out);
}

QByteArray Image::png_bytes() const {
    const Pixels own = pixels();
    Pix* const pix = own.get();
    MessageCapture capture;
    l_uint8* data = nullptr;
    size_t size = 0;
    const l_ok failed = pixWriteMemPng(&data, &size, pix, 0.0f);
    if (failed || data == nullptr) {
        lept_free(data);
        throw Error(capture.explained(QStringLiteral("无法处理图片：无法编码为 PNG")));
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    lept_free(data);
    return resolution() > 0 ? bytes : without_phys_chunk(bytes);
}

void Image::save_png(const QString& path) const {
    write_file_bytes(path, png_bytes());
}

int Image::y_resolution() const {
    return page_ ? page_->y_res : std::max(pixGetYRes(pix_), 0);
}

namespace {

// Rows of 1, 2, 4, 8 or 16 bits per pixel packed to the byte, most significant bit first.
QByteArray packed_rows(Pix* pix) {
    const int w = pixGetWidth(pix), h = pixGetHeight(pix), d = pixGetDepth(pix);
    const int wpl = pixGetWpl(pix);
    const qsizetype row_bytes = (qsizetype(w) * d + 7) / 8;
    QByteArray rows;
    rows.reserve(row_bytes * h);
    l_uint32* data = pixGetData(pix);
    for (int y = 0; y < h; ++y) {
        l_uint32* line = data + qsizetype(y) * wpl;
        for (qsizetype i = 0; i < row_bytes; ++i) rows += char(GET_DATA_BYTE(line, i));
    }
    return rows;
}

}  // namespace

PackedPixels Image::packed_pixels() const {
    const Pixels own = pixels();
    Pix* const pix = own.get();
    PackedPixels out;
    const int d = pixGetDepth(pix);
    PIXCMAP* cmap = pixGetColormap(pix);
    if (cmap != nullptr) {
        bool opaque = true;
        for (int i = 0; i < pixcmapGetCount(cmap); ++i) {
            l_int32 r = 0, g = 0, b = 0, a = 255;
            pixcmapGetRGBA(cmap, i, &r, &g, &b, &a);
            opaque = opaque && a == 255;
            out.palette += char(r);
            out.palette += char(g);
            out.palette += char(b);
        }
        if (opaque) {
            out.bits = d;
            out.rows = packed_rows(pix);
            return out;
        }
        out.palette.clear();  // a palette with transparency goes as RGB with its alpha
    } else if (d == 1 || d == 2 || d == 4 || d == 8 || d == 16) {
        out.bits = d;
        out.rows = packed_rows(pix);
        return out;
    }
    MessageCapture capture;
    Pix* rgba = d == 32 ? pixClone(pix) : pixConvertTo32(pix);
    if (rgba == nullptr) {
        throw Error(capture.explained(
            QStringLiteral("无法处理图片：%1 模式的图片无法转为 RGB").arg(mode())));
    }
    const bool with_alpha = pixGetSpp(rgba) == 4;  // else the fourth byte means nothing
    const int w = pixGetWidth(rgba), h = pixGetHeight(rgba), wpl = pixGetWpl(rgba);
    out.colours = 3;
    out.rows.reserve(qsizetype(w) * h * 3);
    QByteArray alpha;
    bool any_transparent = false;
    for (int y = 0; y < h; ++y) {
        const l_uint32* line = pixGetData(rgba) + qsizetype(y) * wpl;
        for (int x = 0; x < w; ++x) {
            const l_uint32* px = line + x;
            out.rows += char(GET_DATA_BYTE(px, COLOR_RED));
            out.rows += char(GET_DATA_BYTE(px, COLOR_GREEN));
            out.rows += char(GET_DATA_BYTE(px, COLOR_BLUE));
            if (with_alpha) {
                const l_int32 a = GET_DATA_BYTE(px, L_ALPHA_CHANNEL);
                any_transparent = any_transparent || a != 255;
                alpha += char(a);
            }
        }
    }
    pixDestroy(&rgba);
    if (any_transparent) out.alpha = alpha;
    return out;
}

}  // namespace lx
