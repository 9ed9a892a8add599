#include "ocr/ocr_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <opencv2/imgproc.hpp>

#include "common/errors.h"
#include "formats/images/image.h"
#include "ocr/ppocr/ppocr_engine.h"

namespace lx {

std::optional<OcrEngine> parse_ocr_engine(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("auto") || text.trimmed() == QStringLiteral("自动")) {
        return OcrEngine::Auto;
    }
    if (t == QLatin1String("paddle") || t == QLatin1String("paddleocr")) return OcrEngine::Paddle;
    if (t == QLatin1String("tesseract")) return OcrEngine::Tesseract;
    return std::nullopt;
}

QString ocr_engine_key(OcrEngine engine) {
    switch (engine) {
        case OcrEngine::Paddle:
            return QStringLiteral("paddle");
        case OcrEngine::Tesseract:
            return QStringLiteral("tesseract");
        default:
            return QStringLiteral("auto");
    }
}

QString ocr_engine_label(OcrEngine engine) {
    switch (engine) {
        case OcrEngine::Paddle:
            return QStringLiteral("PaddleOCR");
        case OcrEngine::Tesseract:
            return QStringLiteral("Tesseract");
        default:
            return QStringLiteral("自动");
    }
}

std::optional<QString> detect_ppocr_models() {
    QStringList candidates;
    // LX_PPOCR_DIR, when set, is the only place looked in (an empty value: nowhere).
    if (qEnvironmentVariableIsSet("LX_PPOCR_DIR")) {
        const QString env = qEnvironmentVariable("LX_PPOCR_DIR");
        if (ppocr::models_complete(env)) return QDir::cleanPath(QDir(env).absolutePath());
        return std::nullopt;
    }
    if (QCoreApplication::instance() != nullptr) {
        candidates.append(QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("../share/lanxu-docconv/ppocr")));
    }
    candidates.append(QStringLiteral("/usr/share/lanxu-docconv/ppocr"));
    candidates.append(QStringLiteral("/usr/local/share/lanxu-docconv/ppocr"));
    for (const QString& c : candidates) {
        if (ppocr::models_complete(c)) return QDir::cleanPath(QDir(c).absolutePath());
    }
    return std::nullopt;
}

namespace {

// The languages the PP-OCR Chinese models read: Chinese, and Latin letters with it.
bool paddle_reads(const QString& lang, bool chinese_required) {
    const QStringList parts = lang.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return true;  // the default, chi_sim+eng
    bool chinese = false;
    for (const QString& p : parts) {
        if (p == QLatin1String("chi_sim")) {
            chinese = true;
        } else if (p != QLatin1String("eng")) {
            return false;
        }
    }
    return chinese || !chinese_required;
}

}  // namespace

OcrEngineChoice choose_ocr_engine(OcrEngine wanted, const QString& lang, ToolPaths& tools) {
    OcrEngineChoice c;
    if (wanted == OcrEngine::Tesseract) {
        tools.ppocr_models.reset();
        return c;
    }
    if (!paddle_reads(lang, wanted == OcrEngine::Auto)) {
        if (wanted == OcrEngine::Paddle) {
            c.warning = QStringLiteral("[WARN] PaddleOCR 只能识别中文和英文，%1 由 Tesseract 识别")
                            .arg(lang);
        }
        tools.ppocr_models.reset();
        return c;
    }
    if (!tools.ppocr_models) {
        c.warning = QStringLiteral(
            "[WARN] 未找到 PaddleOCR 模型（share/lanxu-docconv/ppocr），本批由 Tesseract 识别");
        return c;
    }
    c.engine = OcrEngine::Paddle;
    return c;
}

namespace {

cv::Mat bgr_of(const QString& path) {
    const Image rgb = Image::open_file(path).converted_to_rgb();
    const PackedPixels px = rgb.packed_pixels();
    const int w = rgb.width(), h = rgb.height();
    if (px.colours != 3 || px.bits != 8 || px.rows.size() < qsizetype(w) * h * 3) {
        throw Error(QStringLiteral("无法处理图片：像素格式不符"));
    }
    const cv::Mat view(h, w, CV_8UC3, const_cast<char*>(px.rows.constData()), size_t(w) * 3);
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

}  // namespace

QString paddle_read_file(const ToolPaths& tools, const QString& image_path, double dpi,
                         const StopFlag* cancel, const QString* layer_path) {
    if (!tools.ppocr_models) throw Error(QStringLiteral("未找到 PaddleOCR 模型"));
    const cv::Mat bgr = bgr_of(image_path);
    ppocr::PageReading reading;
    {
        const ppocr::EngineLease engine(*tools.ppocr_models);
        try {
            reading = engine->read(bgr, cancel);
        } catch (const cv::Exception& e) {
            throw Error(QStringLiteral("OpenCV：%1").arg(QString::fromStdString(e.what())));
        }
    }
    if (layer_path) write_ocr_text_layer(reading.page, dpi, *layer_path);
    return reading.text;
}

}  // namespace lx
