#include "ocr/tesseract_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "common/errors.h"
#include "common/page_texts.h"
#include "common/process.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "common/text_decoding.h"
#include "formats/images/exif_orientation.h"
#include "formats/images/image.h"
#include "formats/images/image_pdf.h"
#include "formats/pdf/ocr_text_layer.h"
#include "formats/pdf/pdf_text_layers.h"
#include "ocr/hocr_page.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_language.h"
#include "ocr/ocr_language_data.h"
#include "ocr/ocr_notes.h"

namespace lx {

namespace {

void require_tesseract(const ToolPaths& tools) {
    if (!tools.tesseract && !uses_paddle(tools)) throw Error(tesseract_missing_message());
}

// A plain copy first, with the source's times; when that fails for any reason (a file
// system without times, an odd source), the bytes are copied by hand.
void copy_input(const QString& from, const QString& to) {
    if (QFile::copy(from, to)) {
        QFile copied(to);
        const QFileInfo source(from);
        if (copied.open(QIODevice::ReadWrite) &&
            copied.setFileTime(source.lastModified(), QFileDevice::FileModificationTime) &&
            copied.setFileTime(source.lastRead(), QFileDevice::FileAccessTime)) {
            return;
        }
        copied.close();
        QFile::remove(to);
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("%1: %2").arg(from, in.errorString()));
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("%1: %2").arg(from, in.errorString()));
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
        !out.flush()) {
        throw Error(QStringLiteral("%1: %2").arg(to, out.errorString()));
    }
}

// Default time limit. Measured here (Tesseract 5.3, two cores shared with other work at a load of
// about 12): an A4 page at 200 DPI (3.9 million pixels) of dense chi_sim+eng text took 50 s, eng
// alone 20 s, so about 13 s per million pixels; the limit allows four to five times that, and
// two minutes for any image, before a run counts as hung.
constexpr qint64 kDefaultBaseMs = 120'000;
constexpr qint64 kDefaultMsPerMegapixel = 60'000;
std::atomic<qint64> g_base_ms{kDefaultBaseMs};
std::atomic<qint64> g_ms_per_megapixel{kDefaultMsPerMegapixel};

// A PNG file without an EXIF orientation that turns it (eXIf comes before the image data).
bool is_upright_png_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    return bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) && exif_orientation(bytes) == 1;
}

}  // namespace

QString tesseract_missing_message() {
    return QStringLiteral(
        "未找到 Tesseract。请将 Tesseract-OCR 文件夹放在程序同目录，或设置环境变量 "
        "TESSERACT_CMD。");
}

QString ocr_cancelled_message() {
    return QStringLiteral("OCR 已取消");
}

TesseractTimeLimit tesseract_time_limit() {
    return {g_base_ms.load(), g_ms_per_megapixel.load()};
}

void set_tesseract_time_limit(const TesseractTimeLimit& limit) {
    g_base_ms = limit.base_ms;
    g_ms_per_megapixel = limit.ms_per_megapixel;
}

namespace {

// What one Tesseract run read, with the words' confidence when it was asked for (tsv).
struct Recognised {
    QString text;
    int words = 0;
    double mean_confidence = 0.0;
};

// Below this mean word confidence a page is read again upright when the orientation data
// says it is turned. Upright printed pages score about 90; a page upside down about 50.
constexpr double kDoubtfulConfidence = 70.0;
constexpr int kDoubtfulMinWords = 3;
// Tesseract's own orientation confidence below which its answer is not taken.
constexpr double kOrientationMinConfidence = 2.0;

// The time limit of a run on `image`; an image whose header cannot be read counts as the
// largest image read at all.
int time_limit_ms(const QString& image) {
    QFile file(image);
    const QSize size = file.open(QIODevice::ReadOnly) ? image_header_size(file.readAll()) : QSize();
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : kMaxImagePixels;
    const qint64 megapixels = (pixels + 999'999) / 1'000'000;
    const TesseractTimeLimit limit = tesseract_time_limit();
    return static_cast<int>(std::min<qint64>(limit.base_ms + limit.ms_per_megapixel * megapixels,
                                             std::numeric_limits<int>::max()));
}

// Ended by a signal, or on Windows by an exception (an NTSTATUS such as 0xC0000005).
bool died(const ProcessResult& run) {
#ifdef Q_OS_WIN
    return run.crashed || quint32(run.exit_code) >= 0xC0000000u;
#else
    return run.crashed;
#endif
}

// One Tesseract run, killed past `limit_ms`. A run that dies is run once more: a crash or a
// kill from outside (the out-of-memory killer, a user) need not happen again. Our own cancel
// and time limit are no such death and end the call at once.
ProcessResult run_checked(const ToolPaths& tools, const QStringList& args, const StopFlag* cancel,
                          int limit_ms) {
    ProcessOptions options;
    options.env_defaults.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    options.cancel = cancel;
    options.timeout_ms = limit_ms;
    ProcessResult run;
    for (int attempt = 0; attempt < 2; ++attempt) {
        run = run_process(*tools.tesseract, args, options);
        if (!run.started) throw Error(run.error);
        if (run.cancelled) throw Stopped(ocr_cancelled_message());
        if (run.timed_out) {
            throw Error(QStringLiteral("Tesseract 超过 %1 秒仍未完成，已停止识别")
                            .arg((limit_ms + 999) / 1000));
        }
        if (!died(run)) break;
    }
    return run;
}

// Why a run that ended with a status other than 0 failed, in one line for the user: its own
// words without the banner, progress lines and the image library's internal messages
// ("Error in pixCreateHeader: requested bytes >= 2^31"), whose cause is said in Chinese instead.
QString failure_message(const ProcessResult& run, qint64 status) {
    if (died(run)) {
#ifdef Q_OS_WIN
        const QString how =
            QStringLiteral("代码 0x%1").arg(quint32(status), 8, 16, QLatin1Char('0'));
#else
        const QString how = QStringLiteral("信号 %1").arg(-status);
#endif
        return QStringLiteral("Tesseract 异常终止（%1），重试一次仍失败").arg(how);
    }
    static const QRegularExpression noise(QStringLiteral(
        "^(Tesseract Open Source OCR Engine|Warning[.:]|Estimating resolution|Detected \\d+ "
        "diacritics|Page \\d+$)"));
    static const QRegularExpression library(
        QStringLiteral("^(Leptonica )?(Error|Warning) in \\w+:"));
    const QByteArray& raw = run.std_err.isEmpty() ? run.std_out : run.std_err;
    QStringList said;
    QString cause;
    for (const QString& line : split_lines(decode_bytes_fallback(raw))) {
        const QString l = trim_ws(line);
        if (l.isEmpty() || noise.match(l).hasMatch()) continue;
        if (l.startsWith(QLatin1String("Image too large"))) {
            cause = QStringLiteral("图片过大，Tesseract 无法读取");
        } else if (library.match(l).hasMatch()) {
            if (cause.isEmpty()) cause = QStringLiteral("图像库无法处理此图片");
            if (l.contains(QLatin1String("bytes")) || l.contains(QLatin1String("alloc")) ||
                l.contains(QLatin1String("memory"))) {
                cause = QStringLiteral("内存不足，无法处理这么大的图片");
            }
        } else if (!l.startsWith(QLatin1String("Error during processing"))) {
            said.append(l);
        }
    }
    if (!cause.isEmpty()) said.prepend(cause);
    if (said.isEmpty()) return QStringLiteral("tesseract 失败（code=%1）").arg(status);
    return said.join(QStringLiteral("；"));
}

QByteArray read_output(const QString& path) {
    QFile out(path);
    if (!out.exists()) throw Error(QStringLiteral("tesseract 未生成输出文本"));
    if (!out.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
    }
    return out.readAll();
}

// The mean confidence of the words of a tsv output (level 5 rows with text).
void add_confidence(Recognised& r, const QByteArray& tsv) {
    double sum = 0.0;
    for (const QByteArray& line : tsv.split('\n')) {
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() < 12 || cells[0] != "5") continue;
        bool ok = false;
        const double confidence = cells[10].toDouble(&ok);
        if (!ok || confidence < 0 || cells[11].trimmed().isEmpty()) continue;
        sum += confidence;
        ++r.words;
    }
    if (r.words > 0) r.mean_confidence = sum / r.words;
}

Recognised recognise(const ToolPaths& tools, const QString& in_png, const QString& out_base,
                     const QString& language, std::optional<int> dpi, bool detect_orientation,
                     bool with_confidence, const StopFlag* cancel, const PdfPageOutput* pdf) {
    QStringList args{in_png, out_base, QStringLiteral("-l"), language};
    if (tools.tessdata) args << QStringLiteral("--tessdata-dir") << *tools.tessdata;
    if (dpi.has_value() && *dpi != 0) args << QStringLiteral("--dpi") << QString::number(*dpi);
    // Page segmentation with orientation detection: a page turned by 90, 180 or 270 degrees
    // is read upright, and an upright page reads as in the default mode.
    if (detect_orientation) args << QStringLiteral("--psm") << QStringLiteral("1");
    // The words' boxes (hOCR) come from the same recognition as the text.
    if (with_confidence || pdf) args << QStringLiteral("txt");
    if (with_confidence) args << QStringLiteral("tsv");
    if (pdf) args << QStringLiteral("hocr");
    const ProcessResult run = run_checked(tools, args, cancel, time_limit_ms(in_png));

#ifdef Q_OS_WIN
    // Windows reports a crash as an NTSTATUS such as 0xC0000005: show it unsigned.
    const qint64 status = run.crashed ? qint64(quint32(run.exit_code ? run.exit_code : 1))
                                      : qint64(quint32(run.exit_code));
#else
    // A child killed by a signal reports the signal's number; it is shown negated so that it
    // is never mistaken for a success or an ordinary exit status.
    const qint64 status =
        run.crashed ? -qAbs(run.exit_code == 0 ? 1 : run.exit_code) : run.exit_code;
#endif
    if (status != 0) throw Error(failure_message(run, status));
    Recognised r;
    r.text = trim_ws(decode_bytes_fallback(read_output(out_base + QStringLiteral(".txt"))));
    if (with_confidence) add_confidence(r, read_output(out_base + QStringLiteral(".tsv")));
    if (pdf) {
        write_ocr_text_layer(parse_hocr(read_output(out_base + QStringLiteral(".hocr"))),
                             dpi.value_or(0), pdf->path);
    }
    return r;
}

// Clockwise quarter turns that make the page upright by Tesseract's orientation detection
// (--psm 0), 0 when it is upright or Tesseract cannot tell.
int quarter_turns_to_upright(const ToolPaths& tools, const QString& in_png,
                             const StopFlag* cancel) {
    QStringList args{in_png, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("0")};
    if (tools.tessdata) args << QStringLiteral("--tessdata-dir") << *tools.tessdata;
    const ProcessResult run = run_checked(tools, args, cancel, time_limit_ms(in_png));
    if (died(run) || run.exit_code != 0) return 0;
    int rotate = 0;
    double confidence = 0.0;
    for (const QString& line : split_lines(QString::fromUtf8(run.std_out + '\n' + run.std_err))) {
        const QString value = trim_ws(line.section(QLatin1Char(':'), 1));
        if (line.startsWith(QLatin1String("Rotate:"))) rotate = value.toInt();
        if (line.startsWith(QLatin1String("Orientation confidence:"))) {
            confidence = value.toDouble();
        }
    }
    if (confidence < kOrientationMinConfidence || rotate % 90 != 0) return 0;
    return (rotate / 90) % 4;
}

}  // namespace

namespace {

constexpr int kTesseractDpi = 200;

// By how much an image is scaled before Tesseract reads it, when at all, and the resolution it
// then has: to 200 dpi when it is finer than 250 or coarser than 150 (at most twice, and never
// past one recognition's pixel budget), taking it for an A4 page of its size.
// Pages the program renders are not: their resolution is chosen for them (effective_ocr_dpi).
// Images smaller than a page (a cut-out line, an icon) are read as they are.
struct TesseractScale {
    double factor = 1.0;
    int dpi = kTesseractDpi;
};

std::optional<TesseractScale> tesseract_scale(const QString& image, std::optional<int> dpi) {
    if (dpi.value_or(0) > 0) return std::nullopt;
    QFile file(image);
    const QSize size = file.open(QIODevice::ReadOnly) ? image_header_size(file.readAll()) : QSize();
    const int longest = std::max(size.width(), size.height());
    if (longest < 1000) return std::nullopt;
    const double equivalent = longest / 11.69;
    if (equivalent >= 150 && equivalent <= 250) return std::nullopt;
    const double within =
        std::sqrt(double(kOcrPixelBudget) / (double(size.width()) * size.height()));
    const double factor = std::min({2.0, kTesseractDpi / equivalent, within});
    return TesseractScale{factor, static_cast<int>(std::lround(equivalent * factor))};
}

QString recognise_page_as_is(const ToolPaths& tools, const QString& image,
                             const ScratchDir& scratch, const QString& language,
                             std::optional<int> dpi, Orientation orientation,
                             const StopFlag* cancel, const PdfPageOutput* pdf);

// One page recognised as run_tesseract says, from `image`, a file Tesseract can open; its
// outputs go to `scratch`.
QString recognise_page(const ToolPaths& tools, const QString& image, const ScratchDir& scratch,
                       const QString& lang, std::optional<int> dpi, Orientation orientation,
                       const StopFlag* cancel, const PdfPageOutput* pdf) {
    if (uses_paddle(tools)) {
        try {
            return paddle_read_file(tools, image, dpi.value_or(0), cancel,
                                    pdf ? &pdf->path : nullptr);
        } catch (const Error& e) {
            if (stop_requested(cancel)) throw;
            // Read once more by Tesseract, which fails the page with its own words if need be.
            post_ocr_note(
                QStringLiteral("PaddleOCR 识别失败（%1），已改用 Tesseract 识别").arg(e.message()));
            if (!tools.tesseract) throw;
        }
    }
    const QString language = lang.isEmpty() ? kDefaultOcrLang : lang;
    const QString out_base = scratch.file_path(QStringLiteral("out"));
    // Tesseract reads best at about 200 dpi: a fine scanned image is scaled down, a coarse photo
    // up, and Tesseract is told the resolution it then has.
    if (const std::optional<TesseractScale> scale = tesseract_scale(image, dpi)) {
        const QString scaled = scratch.file_path(QStringLiteral("scaled.png"));
        Image::open_file(image).scaled(scale->factor, scale->dpi).save_png(scaled);
        return recognise_page_as_is(tools, scaled, scratch, language, scale->dpi, orientation,
                                    cancel, pdf);
    }
    return recognise_page_as_is(tools, image, scratch, language, dpi, orientation, cancel, pdf);
}

QString recognise_page_as_is(const ToolPaths& tools, const QString& image,
                             const ScratchDir& scratch, const QString& language,
                             std::optional<int> dpi, Orientation orientation,
                             const StopFlag* cancel, const PdfPageOutput* pdf) {
    const QString out_base = scratch.file_path(QStringLiteral("out"));
    const bool osd = orientation != Orientation::AsIs && ocr_orientation_available(tools);
    const bool check = osd && orientation == Orientation::CheckWhenDoubtful;
    const Recognised first =
        recognise(tools, image, out_base, language, dpi, osd && orientation == Orientation::Detect,
                  check, cancel, pdf);
    if (!check || first.words < kDoubtfulMinWords || first.mean_confidence >= kDoubtfulConfidence) {
        return first.text;
    }
    // A doubtful page: read it again turned upright, and keep the better reading.
    const int turns = quarter_turns_to_upright(tools, image, cancel);
    if (turns == 0) return first.text;
    const QString upright = scratch.file_path(QStringLiteral("upright.png"));
    Image::open_file(image).turned_clockwise(turns).save_png(upright);
    std::optional<PdfPageOutput> upright_pdf;
    if (pdf) upright_pdf = PdfPageOutput{scratch.file_path(QStringLiteral("up_layer.pdf"))};
    const Recognised second =
        recognise(tools, upright, scratch.file_path(QStringLiteral("up")), language, dpi, false,
                  true, cancel, upright_pdf ? &*upright_pdf : nullptr);
    if (second.mean_confidence <= first.mean_confidence) return first.text;
    // The upright reading's layer is shown turned back, the way the page lies.
    if (pdf) write_turned_pdf(upright_pdf->path, pdf->path, 90 * ((4 - turns) % 4));
    return second.text;
}

}  // namespace

QString run_tesseract(const ToolPaths& tools, const QString& input_image_path, const QString& lang,
                      std::optional<int> dpi, Orientation orientation, const StopFlag* cancel,
                      const PdfPageOutput* pdf) {
    require_tesseract(tools);
    const ScratchDir scratch(QStringLiteral("lx_tess"));
    const QString in_png = scratch.file_path(QStringLiteral("in.png"));
    copy_input(input_image_path, in_png);
    return recognise_page(tools, in_png, scratch, lang, dpi, orientation, cancel, pdf);
}

QString run_tesseract_on_scratch_file(const ToolPaths& tools, const QString& image_in_scratch,
                                      const QString& lang, std::optional<int> dpi,
                                      Orientation orientation, const StopFlag* cancel,
                                      const PdfPageOutput* pdf) {
    require_tesseract(tools);
    const ScratchDir scratch(QStringLiteral("lx_tess"));
    return recognise_page(tools, image_in_scratch, scratch, lang, dpi, orientation, cancel, pdf);
}

QString run_tesseract_on_image(const ToolPaths& tools, const Image& img, const QString& lang,
                               std::optional<int> dpi, Orientation orientation,
                               const StopFlag* cancel, const PdfPageOutput* pdf) {
    require_tesseract(tools);
    ScratchDir scratch(QStringLiteral("lx_tessimg"));
    const QString in_png = scratch.file_path(QStringLiteral("in.png"));
    try {
        const QString mode = img.mode();
        if (mode == QLatin1String("RGB") || mode == QLatin1String("L")) {
            img.save_png(in_png);
        } else {
            img.converted_to_rgb().save_png(in_png);
        }
    } catch (const Error& e) {
        throw Error(QStringLiteral("图片保存为临时文件失败：%1").arg(e.message()));
    }
    return run_tesseract_on_scratch_file(tools, in_png, lang, dpi, orientation, cancel, pdf);
}

namespace {

bool is_tiff(const QByteArray& bytes) {
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
}

// The pages of an image file as they are recognised, each within kOcrPixelBudget: a larger
// single image is scaled down while it is decoded (never whole in memory), a larger TIFF page
// after. Each one reduced leaves an [INFO] note. `reduced` tells whether any was.
std::vector<Image> pages_for_ocr(const QByteArray& bytes, const QString& path, bool* reduced) {
    *reduced = false;
    const auto note = [reduced](const QString& which, const QSize& from, const Image& to) {
        *reduced = true;
        post_ocr_note(QStringLiteral("%1过大（%2×%3 像素），缩小到 %4×%5 像素识别")
                          .arg(which)
                          .arg(from.width())
                          .arg(from.height())
                          .arg(to.width())
                          .arg(to.height()));
    };
    const QSize header = image_header_size(bytes);
    std::vector<Image> pages;
    if (!is_tiff(bytes) && header.isValid() &&
        qint64(header.width()) * header.height() > kOcrPixelBudget) {
        pages.push_back(Image::decode_within(bytes, kOcrPixelBudget));
        // The header gives the size as stored; the note gives both sizes upright.
        const bool turned = exif_orientation(bytes) >= 5;
        note(QStringLiteral("图片"), turned ? header.transposed() : header, pages.front());
        return pages;
    }
    pages = Image::open_file_pages(path);
    for (size_t i = 0; i < pages.size(); ++i) {
        const QSize size(pages[i].width(), pages[i].height());
        if (qint64(size.width()) * size.height() <= kOcrPixelBudget) continue;
        pages[i] = std::move(pages[i]).within(kOcrPixelBudget);
        note(pages.size() > 1 ? QStringLiteral("第 %1 页").arg(i + 1) : QStringLiteral("图片"),
             size, pages[i]);
    }
    return pages;
}

QByteArray read_image_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法读取图片：%1").arg(file.errorString()));
    }
    return file.readAll();
}

}  // namespace

QString ocr_image_to_pdf(const ToolPaths& tools, const QString& image_path, const QString& lang,
                         const QString& pdf_path, const StopFlag* cancel) {
    require_tesseract(tools);
    const ScratchDir scratch(QStringLiteral("lx_imgpdf"));
    const QByteArray bytes = read_image_bytes(image_path);
    bool reduced = false;
    std::vector<Image> images = pages_for_ocr(bytes, image_path, &reduced);
    QStringList pages, layers;
    for (const Image& page : images) {
        const PdfPageOutput layer{scratch.file_path(QStringLiteral("%1.pdf").arg(layers.size()))};
        pages.append(trim_ws(run_tesseract_on_image(tools, page, lang, std::nullopt,
                                                    Orientation::Detect, cancel, &layer)));
        layers.append(layer.path);
    }
    // The PDF shows the file's own pictures: a kept JPEG or PNG is its bytes, whatever was read
    // (the text layer is scaled to the page); other pictures reduced for OCR are read again whole.
    if (reduced && !image_pdf_keeps_file(bytes)) {
        images.clear();
        images = Image::open_file_pages(image_path);
    }
    write_image_pdf(bytes, images, layers, pdf_path);
    return join_page_texts(pages);
}

QString ocr_image_to_text(const ToolPaths& tools, const QString& image_path, const QString& lang,
                          const StopFlag* cancel) {
    require_tesseract(tools);
    bool reduced = false;
    std::vector<Image> images = pages_for_ocr(read_image_bytes(image_path), image_path, &reduced);
    // A PNG in grey or RGB, stored upright, is what Tesseract would be given anyway: the file
    // goes as it is, its resolution included, without being encoded again (nor held decoded).
    if (!reduced && images.size() == 1 && is_upright_png_file(image_path) &&
        (images.front().mode() == QLatin1String("L") ||
         images.front().mode() == QLatin1String("RGB"))) {
        images.clear();
        return trim_ws(
            run_tesseract(tools, image_path, lang, std::nullopt, Orientation::Detect, cancel));
    }
    QStringList pages;
    for (const Image& page : images) {
        pages.append(trim_ws(
            run_tesseract_on_image(tools, page, lang, std::nullopt, Orientation::Detect, cancel)));
    }
    return join_page_texts(pages);
}

}  // namespace lx
