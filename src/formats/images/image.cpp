#include "formats/images/image.h"

#include <leptonica/allheaders.h>
#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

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

namespace {

// The smallest whole factor by which a w×h image, reduced in blocks of k×k pixels, keeps to
// max_pixels.
int block_factor(qint64 w, qint64 h, qint64 max_pixels) {
    int k = std::max(
        1, int(std::floor(std::sqrt(double(w) * h / double(std::max<qint64>(max_pixels, 1))))));
    while (((w + k - 1) / k) * ((h + k - 1) / k) > max_pixels) ++k;
    return k;
}

// Averages blocks of k×k pixels of rows given one at a time (8-bit samples, `channels` of
// them a pixel, alpha last when `alpha`, laid over white) into a Pix of 8 (grey) or 32 bits.
class BlockReducer {
public:
    BlockReducer(int width, int height, int channels, bool alpha, int k)
        : w_(width),
          h_(height),
          channels_(channels),
          alpha_(alpha),
          k_(k),
          out_w_((width + k - 1) / k),
          out_h_((height + k - 1) / k),
          colours_(alpha ? channels - 1 : channels),
          sums_(size_t(out_w_) * size_t(colours_), 0) {
        pix_ = pixCreate(out_w_, out_h_, colours_ == 1 ? 8 : 32);
        if (pix_ != nullptr && colours_ != 1) pixSetSpp(pix_, 3);
    }
    ~BlockReducer() { pixDestroy(&pix_); }
    BlockReducer(const BlockReducer&) = delete;
    BlockReducer& operator=(const BlockReducer&) = delete;

    bool ok() const { return pix_ != nullptr; }

    void add_row(const unsigned char* row) {
        for (int x = 0; x < w_; ++x) {
            const unsigned char* p = row + size_t(x) * channels_;
            const unsigned a = alpha_ ? p[channels_ - 1] : 255;
            quint32* sum = sums_.data() + size_t(x / k_) * colours_;
            for (int c = 0; c < colours_; ++c) sum[c] += (p[c] * a + 255 * (255 - a) + 127) / 255;
        }
        if (++rows_in_block_ == k_ || y_ + rows_in_block_ == h_) flush();
    }

    // The reduced image, owned by the caller.
    Pix* take() {
        Pix* out = pix_;
        pix_ = nullptr;
        return out;
    }

private:
    void flush() {
        l_uint32* line = pixGetData(pix_) + qsizetype(y_ / k_) * pixGetWpl(pix_);
        for (int ox = 0; ox < out_w_; ++ox) {
            const int cols = std::min(k_, w_ - ox * k_);
            const quint32 n = quint32(cols) * quint32(rows_in_block_);
            const quint32* sum = sums_.data() + size_t(ox) * colours_;
            if (colours_ == 1) {
                SET_DATA_BYTE(line, ox, (sum[0] + n / 2) / n);
            } else {
                l_uint32 px = 0;
                composeRGBPixel(l_int32((sum[0] + n / 2) / n), l_int32((sum[1] + n / 2) / n),
                                l_int32((sum[2] + n / 2) / n), &px);
                line[ox] = px;
            }
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        y_ += rows_in_block_;
        rows_in_block_ = 0;
    }

    int w_, h_, channels_;
    bool alpha_;
    int k_, out_w_, out_h_, colours_;
    std::vector<quint32> sums_;
    Pix* pix_ = nullptr;
    int y_ = 0, rows_in_block_ = 0;
};

struct PngSource {
    const QByteArray* bytes;
    qsizetype at;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->at + qsizetype(length) > src->bytes->size()) png_error(png, "truncated PNG");
    std::memcpy(out, src->bytes->constData() + src->at, length);
    src->at += qsizetype(length);
}

void png_quiet_warning(png_structp, png_const_charp) {}

// A non-interlaced PNG reduced while it is read; nullptr when it cannot be read so (the caller
// then decodes it whole, which fails with Leptonica's own words when the file is bad).
// Only plain C objects live across the setjmp.
Pix* read_png_within(const QByteArray& bytes, qint64 max_pixels) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_quiet_warning);
    if (png == nullptr) return nullptr;
    png_infop info = png_create_info_struct(png);
    PngSource src{&bytes, 0};
    // Held on the heap: what changes after setjmp must not live in this frame's registers.
    struct State {
        BlockReducer* reducer = nullptr;
        unsigned char* row = nullptr;
        Pix* result = nullptr;
    };
    State* const st = new State;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &src, png_read_bytes);
        png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
            png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
            png_set_strip_16(png);
            png_read_update_info(png, info);
            const int channels = png_get_channels(png, info);
            const bool alpha = channels == 2 || channels == 4;
            const int k = block_factor(w, h, max_pixels);
            st->reducer = new BlockReducer(int(w), int(h), channels, alpha, k);
            st->row = static_cast<unsigned char*>(std::malloc(png_get_rowbytes(png, info)));
            if (st->reducer->ok() && st->row != nullptr) {
                for (png_uint_32 y = 0; y < h; ++y) {
                    png_read_row(png, st->row, nullptr);
                    st->reducer->add_row(st->row);
                }
                png_uint_32 xr = 0, yr = 0;
                int unit = 0;
                const bool phys = png_get_pHYs(png, info, &xr, &yr, &unit) != 0;
                st->result = st->reducer->take();
                if (phys && unit == PNG_RESOLUTION_METER) {
                    pixSetResolution(st->result, l_int32(std::lround(xr * 0.0254 / k)),
                                     l_int32(std::lround(yr * 0.0254 / k)));
                }
            }
        }
    }
    Pix* const result = st->result;
    std::free(st->row);
    delete st->reducer;
    delete st;
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return result;
}

struct JpegErrors {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpeg_fail(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// A grey or colour JPEG decoded at the largest scale in eighths within max_pixels (the DCT does
// the scaling, so the full-size image never exists); nullptr when it cannot be read so (CMYK).
Pix* read_jpeg_within(const QByteArray& bytes, qint64 max_pixels) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpeg_fail;
    errors.mgr.emit_message = jpeg_quiet;
    // Held on the heap: what changes after setjmp must not live in this frame's registers.
    struct State {
        unsigned char* row = nullptr;
        Pix* result = nullptr;
    };
    State* const st = new State;
    jpeg_create_decompress(&cinfo);
    if (setjmp(errors.jump) == 0) {
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        if (cinfo.jpeg_color_space != JCS_CMYK && cinfo.jpeg_color_space != JCS_YCCK) {
            cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
            const auto side = [](qint64 n, int m) { return (n * m + 7) / 8; };
            int m = 8;
            while (m > 1 && side(cinfo.image_width, m) * side(cinfo.image_height, m) > max_pixels) {
                --m;
            }
            cinfo.scale_num = unsigned(m);
            cinfo.scale_denom = 8;
            jpeg_start_decompress(&cinfo);
            const int w = int(cinfo.output_width), h = int(cinfo.output_height);
            const int channels = cinfo.output_components;
            st->result = pixCreate(w, h, channels == 1 ? 8 : 32);
            st->row = static_cast<unsigned char*>(std::malloc(size_t(w) * channels));
            if (st->result != nullptr && st->row != nullptr) {
                if (channels != 1) pixSetSpp(st->result, 3);
                const int wpl = pixGetWpl(st->result);
                unsigned char* const row = st->row;
                while (int(cinfo.output_scanline) < h) {
                    l_uint32* line =
                        pixGetData(st->result) + qsizetype(cinfo.output_scanline) * wpl;
                    JSAMPROW rows[1] = {row};
                    jpeg_read_scanlines(&cinfo, rows, 1);
                    for (int x = 0; x < w; ++x) {
                        if (channels == 1) {
                            SET_DATA_BYTE(line, x, row[x]);
                        } else {
                            composeRGBPixel(row[3 * x], row[3 * x + 1], row[3 * x + 2], line + x);
                        }
                    }
                }
                jpeg_finish_decompress(&cinfo);
                if (cinfo.density_unit == 1 || cinfo.density_unit == 2) {
                    const double per_inch = cinfo.density_unit == 1 ? 1.0 : 2.54;
                    pixSetResolution(st->result,
                                     l_int32(std::lround(cinfo.X_density * per_inch * m / 8)),
                                     l_int32(std::lround(cinfo.Y_density * per_inch * m / 8)));
                }
            } else {
                pixDestroy(&st->result);
            }
        }
    } else {
        pixDestroy(&st->result);  // a broken file: read whole, it fails with Leptonica's words
    }
    Pix* const result = st->result;
    std::free(st->row);
    delete st;
    jpeg_destroy_decompress(&cinfo);
    return result;
}

}  // namespace

Image Image::decode_within(const QByteArray& bytes, qint64 max_pixels) {
    const QSize header = image_header_size(bytes);
    if (header.isValid()) check_image_size(header.width(), header.height());
    if (!header.isValid() || qint64(header.width()) * header.height() <= max_pixels) {
        return decode(bytes);
    }
    Pix* pix = nullptr;
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) {
        pix = read_png_within(bytes, max_pixels);
    } else if (bytes.startsWith(QByteArray("\xff\xd8", 2))) {
        pix = read_jpeg_within(bytes, max_pixels);
    }
    if (pix == nullptr) return decode(bytes).within(max_pixels);
    Image reduced(upright(pix, exif_orientation(bytes)));
    return std::move(reduced).within(max_pixels);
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
    const Pixels own = pixels();
    MessageCapture capture;
    Pix* out = pixScale(own.get(), static_cast<l_float32>(factor), static_cast<l_float32>(factor));
    if (out == nullptr) throw Error(capture.explained(QStringLiteral("无法处理图片：无法缩放")));
    pixSetResolution(out, resolution, resolution);
    return Image(out);
}

Image Image::within(qint64 max_pixels) && {
    const qint64 pixels = qint64(width()) * height();
    if (pixels <= max_pixels || pixels <= 0) return std::move(*this);
    const double factor = std::sqrt(double(max_pixels) / double(pixels)) * 0.999;
    const int res = resolution();
    return scaled(factor, res > 0 ? std::max(1, int(std::lround(res * factor))) : 0);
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
