/*
 * Wraps one Leptonica Pix per Image: bytes are decoded from memory, the picture can be flattened
 * to RGB, and it is encoded to PNG in memory before anything is written to disk. The Image owns
 * its Pix and destroys it. Decoding, conversion and encoding each put a MessageCapture on the
 * stack first, so that what Leptonica reports meanwhile becomes the text of the thrown Error.
 */
#include "ocr/image.h"

#include <leptonica/allheaders.h>
#include <QFile>
#include <QStringList>
#include <mutex>

#include "common/errors.h"
#include "common/text.h"

namespace lx {

namespace {

// Leptonica writes its messages to stderr. They are routed here instead: kept for the error
// of the current call on this thread, never printed.
thread_local QStringList* t_messages = nullptr;

// Messages that arrive while no capture lives on this thread are dropped, as are blank ones.
void leptonica_message(const char* msg) {
    if (t_messages != nullptr && msg != nullptr) {
        const QString line = trim_ws(QString::fromLocal8Bit(msg));
        if (!line.isEmpty()) t_messages->append(line);
    }
}

// Collects Leptonica's messages while it lives; last() is the outermost failure.
class MessageCapture {
public:
    // The handler is process-wide and set once; the list it fills is per thread. The earlier list
    // is remembered so that an inner capture hands collection back to the outer one when it ends.
    MessageCapture() {
        static std::once_flag once;
        std::call_once(once, [] { leptSetStderrHandler(leptonica_message); });
        previous_ = t_messages;
        t_messages = &messages_;
    }
    ~MessageCapture() { t_messages = previous_; }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QString last(const QString& fallback) const {
        return messages_.isEmpty() ? fallback : messages_.last();
    }

private:
    QStringList messages_;
    QStringList* previous_ = nullptr;
};

}  // namespace

Image Image::open_file(const QString& path) {
    // Read through Qt rather than Leptonica's fopen, which cannot take every path on Windows.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法读取图片：%1").arg(file.errorString()));
    }
    return decode(file.readAll());
}

Image Image::decode(const QByteArray& bytes) {
    MessageCapture capture;
    Pix* pix = nullptr;
    // Empty input skips Leptonica, so no message is captured and the fallback text is used.
    if (!bytes.isEmpty()) {
        pix = pixReadMem(reinterpret_cast<const l_uint8*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()));
    }
    if (pix == nullptr) {
        throw Error(QStringLiteral("无法读取图片：%1")
                        .arg(capture.last(QStringLiteral("empty or unknown image data"))));
    }
    return Image(pix);
}

Image::Image(Image&& other) noexcept : pix_(other.pix_) {
    other.pix_ = nullptr;
}

Image& Image::operator=(Image&& other) noexcept {
    // Without this test, moving an image onto itself would destroy the very Pix it is to keep.
    if (this != &other) {
        pixDestroy(&pix_);
        pix_ = other.pix_;
        other.pix_ = nullptr;
    }
    return *this;
}

Image::~Image() {
    pixDestroy(&pix_);
}

int Image::width() const {
    return pixGetWidth(pix_);
}
int Image::height() const {
    return pixGetHeight(pix_);
}

QString Image::mode() const {
    // Tested before the depth, since a palette image has an ordinary depth too: 8 bits with a
    // colormap is "P", without one "L".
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
            // RGB and RGBA both take 32 bits a pixel; only the sample count tells them apart.
            return pixGetSpp(pix_) == 4 ? QStringLiteral("RGBA") : QStringLiteral("RGB");
        default:
            return QStringLiteral("depth %1").arg(pixGetDepth(pix_));
    }
}

Image Image::converted_to_rgb() const {
    MessageCapture capture;
    Pix* rgb = nullptr;
    if (pixGetDepth(pix_) == 32 && pixGetSpp(pix_) == 4) {
        // Transparent areas are blended onto white; merely dropping the alpha would expose
        // whatever colours lie beneath them.
        rgb = pixAlphaBlendUniform(pix_, 0xffffff00);
    } else {
        rgb = pixConvertTo32(pix_);
    }
    if (rgb == nullptr) {
        throw Error(capture.last(QStringLiteral("cannot convert a %1 image to RGB").arg(mode())));
    }
    // Three samples make mode() answer "RGB" for the result.
    pixSetSpp(rgb, 3);
    return Image(rgb);
}

QByteArray Image::png_bytes() const {
    MessageCapture capture;
    // The resolution is left out of the file; it is cleared for the write and put back.
    const l_int32 xres = pixGetXRes(pix_);
    const l_int32 yres = pixGetYRes(pix_);
    pixSetResolution(pix_, 0, 0);
    l_uint8* data = nullptr;
    size_t size = 0;
    const l_ok failed = pixWriteMemPng(&data, &size, pix_, 0.0f);
    // Restored before the result is checked, because the throw below would otherwise leave this
    // image without its resolution.
    pixSetResolution(pix_, xres, yres);
    if (failed || data == nullptr) {
        lept_free(data);
        throw Error(capture.last(QStringLiteral("cannot encode the image as PNG")));
    }
    // QByteArray copies the bytes, so Leptonica's buffer can be freed right after.
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    lept_free(data);
    return bytes;
}

void Image::save_png(const QString& path) const {
    // Encoded before the file is opened: a failed encoding leaves an existing file untouched,
    // whereas opening truncates it.
    const QByteArray bytes = png_bytes();
    QFile file(path);
    // QFile buffers its writes, so flush() is needed for a late failure such as a full disk to be
    // noticed here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
}

}  // namespace lx
