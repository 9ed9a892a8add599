#include "ocr/ppocr/ppocr_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "common/errors.h"
#include "ocr/ocr_cancel.h"
#include "ocr/ppocr/fast_layers.h"
#include "ocr/ppocr/reading_order.h"
#include "ocr/ppocr/svtr_neck.h"

namespace lx::ppocr {

namespace {

// PaddleOCR's defaults for its Chinese models (tools/infer/utility.py).
// The detector's input: the page's longest side at most this (PaddleOCR's 960 loses lines of
// 12-point text on A4 pages; 1,280 finds them).
constexpr int kDetLimitSide = 1280;
constexpr float kDetThresh = 0.3f;
constexpr float kDetBoxThresh = 0.6f;
constexpr float kDetUnclip = 1.5f;
constexpr int kDetMaxCandidates = 1000;
constexpr int kDetMinSize = 3;
constexpr int kRecHeight = 48;
constexpr int kRecMinWidth = 320;
constexpr int kRecBatch = 6;
// Lines recognised in one run take at most this many input columns together (about 0.4 s on one
// core), so that a stop waits for no more than that.
constexpr int kRecBatchColumns = 3200;
constexpr float kDropScore = 0.5f;
constexpr int kClsWidth = 192;
constexpr float kClsThresh = 0.9f;
// A line this much taller than wide is text set top to bottom, or a page on its side.
constexpr double kTallRatio = 1.5;

QString file_in(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(name));
}

cv::dnn::Net load_net(const QString& path) {
    if (!QFileInfo::exists(path)) {
        throw Error(QStringLiteral("缺少 PP-OCR 模型文件：%1").arg(QDir::toNativeSeparators(path)));
    }
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(QFile::encodeName(path).toStdString());
        net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return net;
    } catch (const cv::Exception& e) {
        throw Error(QStringLiteral("无法载入 PP-OCR 模型 %1：%2")
                        .arg(QFileInfo(path).fileName(), QString::fromStdString(e.what())));
    }
}

QStringList load_keys(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法读取 PP-OCR 字典 %1：%2").arg(path, f.errorString()));
    }
    QStringList keys;
    for (const QByteArray& line : f.readAll().split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r')) l.chop(1);
        keys.append(QString::fromUtf8(l));
    }
    while (!keys.isEmpty() && keys.last().isEmpty()) keys.removeLast();
    keys.append(QStringLiteral(" "));  // the models are trained with the space as last class
    return keys;
}

// A quadrilateral, clockwise from the top left.
struct Quad {
    cv::Point2f p[4];
};

Quad ordered_quad(const cv::RotatedRect& r) {
    cv::Point2f pts[4];
    r.points(pts);
    std::sort(pts, pts + 4, [](cv::Point2f a, cv::Point2f b) { return a.x < b.x; });
    Quad q;
    const bool l = pts[0].y <= pts[1].y;
    const bool rr = pts[2].y <= pts[3].y;
    q.p[0] = l ? pts[0] : pts[1];   // top left
    q.p[3] = l ? pts[1] : pts[0];   // bottom left
    q.p[1] = rr ? pts[2] : pts[3];  // top right
    q.p[2] = rr ? pts[3] : pts[2];  // bottom right
    return q;
}

float box_score(const cv::Mat& pred, const Quad& q) {
    const int w = pred.cols, h = pred.rows;
    float xmin = w, xmax = 0, ymin = h, ymax = 0;
    for (const cv::Point2f& p : q.p) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const int x0 = std::clamp(static_cast<int>(std::floor(xmin)), 0, w - 1);
    const int x1 = std::clamp(static_cast<int>(std::ceil(xmax)), 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(ymin)), 0, h - 1);
    const int y1 = std::clamp(static_cast<int>(std::ceil(ymax)), 0, h - 1);
    cv::Mat mask = cv::Mat::zeros(y1 - y0 + 1, x1 - x0 + 1, CV_8U);
    std::vector<cv::Point> poly;
    for (const cv::Point2f& p : q.p) {
        poly.emplace_back(static_cast<int>(p.x) - x0, static_cast<int>(p.y) - y0);
    }
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(1));
    return static_cast<float>(cv::mean(pred(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1)), mask)[0]);
}

double dist(cv::Point2f a, cv::Point2f b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// One detected line: its quadrilateral in the page, its upright crop and how the crop was
// turned from the page (quarter turns counter-clockwise: 0 or 1; flipped: read upside down).
struct LineCrop {
    Quad quad;
    cv::Mat image;
    bool turned = false;
    bool flipped = false;
};

cv::Mat crop_line(const cv::Mat& img, const Quad& q, bool& turned) {
    const int w =
        std::max(1, static_cast<int>(std::max(dist(q.p[0], q.p[1]), dist(q.p[3], q.p[2]))));
    const int h =
        std::max(1, static_cast<int>(std::max(dist(q.p[0], q.p[3]), dist(q.p[1], q.p[2]))));
    const cv::Point2f dst[4] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
    const cv::Mat m = cv::getPerspectiveTransform(q.p, dst);
    cv::Mat out;
    cv::warpPerspective(img, out, m, cv::Size(w, h), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    turned = h >= kTallRatio * w;
    if (turned) cv::rotate(out, out, cv::ROTATE_90_COUNTERCLOCKWISE);
    return out;
}

// A blob [N,3,H,W] of the images resized to height `height` (width by aspect, at most `width`),
// scaled to [-1, 1] and padded with zeros on the right, as PaddleOCR feeds its recogniser.
cv::Mat line_blob(const std::vector<const cv::Mat*>& images, int height, int width,
                  std::vector<int>* resized_widths) {
    const int sizes[4] = {static_cast<int>(images.size()), 3, height, width};
    cv::Mat blob(4, sizes, CV_32F, cv::Scalar(0));
    for (size_t n = 0; n < images.size(); ++n) {
        const cv::Mat& im = *images[n];
        const double ratio = double(im.cols) / std::max(1, im.rows);
        const int rw = std::clamp(static_cast<int>(std::ceil(height * ratio)), 1, width);
        if (resized_widths) resized_widths->push_back(rw);
        cv::Mat r;
        cv::resize(im, r, cv::Size(rw, height), 0, 0, cv::INTER_LINEAR);
        cv::Mat f;
        r.convertTo(f, CV_32FC3, 2.0 / 255.0, -1.0);
        std::vector<cv::Mat> ch;
        cv::split(f, ch);
        for (int c = 0; c < 3; ++c) {
            cv::Mat plane(height, width, CV_32F, blob.ptr<float>(int(n), c));
            ch[c].copyTo(plane(cv::Rect(0, 0, rw, height)));
        }
    }
    return blob;
}

bool is_cjk_char(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// A point `u` of the way along the crop's text direction, on its top and bottom edges, in the
// page's pixels.
std::pair<cv::Point2f, cv::Point2f> along(const LineCrop& line, double u) {
    const Quad& q = line.quad;
    if (line.flipped) u = 1.0 - u;
    const float f = static_cast<float>(std::clamp(u, 0.0, 1.0));
    if (line.turned) {
        // Turned counter-clockwise: the text runs down the quad's left edge.
        return {q.p[0] + f * (q.p[3] - q.p[0]), q.p[1] + f * (q.p[2] - q.p[1])};
    }
    return {q.p[0] + f * (q.p[1] - q.p[0]), q.p[3] + f * (q.p[2] - q.p[3])};
}

QRectF span_box(const LineCrop& line, double u0, double u1) {
    const auto [a, b] = along(line, u0);
    const auto [c, d] = along(line, u1);
    const float x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
    const float y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

struct Char {
    QString text;
    double center = 0;  // along the crop, 0..1
    int step = 0;       // the CTC step it was read at
};

bool is_latin(const QString& c) {
    return c.size() == 1 && c[0].unicode() < 0x80 && c[0].isLetterOrNumber();
}

// Small and capital c, o, s, v, w, x and z differ only in size, and the model mixes them up
// ("OcR"): in a word of capitals, such a small letter is a capital too.
void fix_letter_case(std::vector<Char>& chars) {
    static const QString alike = QStringLiteral("cosvwxz");
    for (size_t start = 0; start < chars.size();) {
        size_t end = start;
        while (end < chars.size() && is_latin(chars[end].text)) ++end;
        int capitals = 0, other_small = 0;
        for (size_t i = start; i < end; ++i) {
            const QChar c = chars[i].text[0];
            capitals += c.isUpper();
            other_small += c.isLower() && !alike.contains(c);
        }
        if (capitals >= 2 && other_small == 0) {
            for (size_t i = start; i < end; ++i) chars[i].text = chars[i].text.toUpper();
        }
        start = end == start ? end + 1 : end;
    }
}

// PP-OCR's Chinese model seldom writes the space between two Latin words: where two letters or
// digits stand further apart than the line's usual pitch and its picture between them has a
// blank gap as wide as a space (a fifth of the line's height), a space is put in.
void restore_spaces(std::vector<Char>& chars, const cv::Mat& crop) {
    bool latin_pair = false;
    for (size_t i = 1; i < chars.size() && !latin_pair; ++i) {
        latin_pair = is_latin(chars[i - 1].text) && is_latin(chars[i].text);
    }
    if (!latin_pair) return;
    std::vector<int> gaps;
    for (size_t i = 1; i < chars.size(); ++i) {
        if (is_latin(chars[i - 1].text) && is_latin(chars[i].text)) {
            gaps.push_back(chars[i].step - chars[i - 1].step);
        }
    }
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double wide = 1.3 * gaps[gaps.size() / 2];
    cv::Mat grey, ink;
    cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, ink, 0, 1, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::Mat columns;
    cv::reduce(ink, columns, 0, cv::REDUCE_SUM, CV_32S);
    const int* col = columns.ptr<int>();
    const double space = 0.2 * crop.rows;
    std::vector<Char> out;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && is_latin(chars[i - 1].text) && is_latin(chars[i].text) &&
            (gaps.size() < 3 || chars[i].step - chars[i - 1].step >= wide)) {
            const int x0 = std::clamp(int(chars[i - 1].center * crop.cols), 0, crop.cols - 1);
            const int x1 = std::clamp(int(chars[i].center * crop.cols), 0, crop.cols - 1);
            int run = 0, longest = 0, at = x0;
            for (int x = x0; x <= x1; ++x) {
                run = col[x] == 0 ? run + 1 : 0;
                if (run > longest) {
                    longest = run;
                    at = x - run / 2;
                }
            }
            if (longest >= space) {
                out.push_back({QStringLiteral(" "), double(at) / crop.cols, chars[i].step});
            }
        }
        out.push_back(chars[i]);
    }
    chars.swap(out);
}

// The line's words with their boxes: each Chinese character a word of its own, other letters
// in runs up to a space. Character extents reach halfway to their neighbours.
QList<OcrWord> words_of(const LineCrop& line, const std::vector<Char>& chars) {
    QList<OcrWord> words;
    const size_t n = chars.size();
    if (n == 0) return words;
    double pitch = 0;
    if (n > 1) pitch = (chars.back().center - chars.front().center) / double(n - 1);
    if (pitch <= 0) pitch = 1.0 / double(n);
    std::vector<double> lo(n), hi(n);
    for (size_t i = 0; i < n; ++i) {
        lo[i] = i == 0 ? chars[i].center - pitch / 2 : (chars[i - 1].center + chars[i].center) / 2;
        hi[i] =
            i + 1 == n ? chars[i].center + pitch / 2 : (chars[i].center + chars[i + 1].center) / 2;
        lo[i] = std::max(0.0, lo[i]);
        hi[i] = std::min(1.0, hi[i]);
    }
    QString run;
    double run_lo = 0, run_hi = 0;
    bool spaced = false;  // a space stood before the next word
    const auto add = [&](const QString& text, double u0, double u1) {
        // The text layer puts a space between two words unless both are Chinese: a word that
        // would get one the reading did not have joins the word before it.
        if (!words.isEmpty() && !spaced && !joined_without_space(words.last().text, text)) {
            words.last().text += text;
            words.last().box = words.last().box.united(span_box(line, u0, u1));
        } else {
            words.append({text, span_box(line, u0, u1)});
        }
        spaced = false;
    };
    const auto flush = [&] {
        if (run.isEmpty()) return;
        add(run, run_lo, run_hi);
        run.clear();
    };
    for (size_t i = 0; i < n; ++i) {
        const QString& t = chars[i].text;
        const char32_t c = t.toUcs4().value(0);
        if (t.trimmed().isEmpty()) {
            flush();
            spaced = true;
        } else if (is_cjk_char(c)) {
            flush();
            add(t, lo[i], hi[i]);
        } else {
            if (run.isEmpty()) run_lo = lo[i];
            run += t;
            run_hi = hi[i];
        }
    }
    flush();
    return words;
}

// Horizontal ruling lines (table borders) of a grey page: dark runs at least a twentieth of
// the page wide.
QList<Rule> find_rules(const cv::Mat& grey) {
    cv::Mat bin;
    cv::adaptiveThreshold(grey, bin, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 15,
                          10);
    const int len = std::max(20, grey.cols / 20);
    cv::Mat lines;
    cv::morphologyEx(bin, lines, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(len, 1)));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(lines, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    QList<Rule> rules;
    for (const auto& c : contours) {
        const cv::Rect r = cv::boundingRect(c);
        if (r.height > 8) continue;
        rules.append({r.y + r.height / 2.0, double(r.x), double(r.x + r.width)});
    }
    return rules;
}

// The detector parts a line at a wide space now and then ("THIRD PAGE" and "GAMMA"): two level
// pieces of like height less than a line's height apart (their boxes, grown by the detector,
// may overlap as much) are one line again.
void join_split_lines(QList<OcrLine>& lines, QStringList& texts, QList<LineShape>& shapes) {
    for (bool joined = true; joined;) {
        joined = false;
        for (qsizetype a = 0; a < lines.size() && !joined; ++a) {
            for (qsizetype b = 0; b < lines.size() && !joined; ++b) {
                if (a == b || lines[a].angle != 0 || lines[b].angle != 0) continue;
                const LineShape& l = shapes[a];
                const LineShape& r = shapes[b];
                const double h = std::max(l.height, r.height);
                const double gap = r.left.x() - l.right.x();
                if (gap < -1.0 * h || gap > 1.0 * h || r.left.x() < l.left.x() + h) continue;
                if (std::abs(l.right.y() - r.left.y()) > 0.3 * h) continue;
                if (std::min(l.height, r.height) < 0.7 * h) continue;
                const bool spaced = !joined_without_space(texts[a], texts[b]);
                texts[a] += (spaced ? QStringLiteral(" ") : QString()) + texts[b];
                lines[a].words.append(lines[b].words);
                lines[a].box = lines[a].box.united(lines[b].box);
                shapes[a] = {l.left, r.right, h};
                lines.removeAt(b);
                texts.removeAt(b);
                shapes.removeAt(b);
                joined = true;
            }
        }
    }
}
}  // namespace

QStringList model_file_names() {
    return {QStringLiteral("det.onnx"),      QStringLiteral("cls.onnx"),
            QStringLiteral("rec_body.onnx"), QStringLiteral("rec_head.onnx"),
            QStringLiteral("rec_neck.bin"),  QStringLiteral("keys.txt")};
}

bool models_complete(const QString& dir) {
    if (dir.isEmpty()) return false;
    const QDir d(dir);
    for (const QString& name : model_file_names()) {
        if (!QFileInfo(d.filePath(name)).isFile()) return false;
    }
    return true;
}

struct Engine::Impl {
    cv::dnn::Net det, cls, rec_body, rec_head;
    QString det_path;
    cv::Size det_size;  // of the detector's last input
    std::unique_ptr<SvtrNeck> neck;
    QStringList keys;

    std::vector<Quad> detect(const cv::Mat& img, const StopFlag* cancel);
    void classify(std::vector<LineCrop>& lines);
    std::vector<std::pair<QString, float>> recognise(std::vector<LineCrop>& lines,
                                                     std::vector<std::vector<Char>>& chars,
                                                     const StopFlag* cancel);
    PageReading read_upright(const cv::Mat& img, const StopFlag* cancel, int* tall_lines,
                             int* flipped_lines);
};

Engine::Engine(const QString& dir) : impl_(std::make_unique<Impl>()) {
    register_fast_layers();
    impl_->det_path = file_in(dir, "det.onnx");
    impl_->det = load_net(impl_->det_path);
    impl_->cls = load_net(file_in(dir, "cls.onnx"));
    impl_->rec_body = load_net(file_in(dir, "rec_body.onnx"));
    impl_->rec_head = load_net(file_in(dir, "rec_head.onnx"));
    impl_->neck = std::make_unique<SvtrNeck>(file_in(dir, "rec_neck.bin"));
    impl_->keys = load_keys(file_in(dir, "keys.txt"));
    if (impl_->keys.size() != 6624) {
        throw Error(
            QStringLiteral("PP-OCR 字典 keys.txt 的字数不符（%1）").arg(impl_->keys.size()));
    }
}

Engine::~Engine() = default;

cv::Mat Engine::detector_map(const cv::Mat& blob) {
    impl_->det.setInput(blob);
    return impl_->det.forward().clone();
}

cv::Mat Engine::classifier_probs(const cv::Mat& blob) {
    impl_->cls.setInput(blob);
    return impl_->cls.forward().clone();
}

cv::Mat Engine::recogniser_probs(const cv::Mat& blob) {
    Impl& d = *impl_;
    d.rec_body.setInput(blob);
    std::vector<cv::Mat> outs;
    d.rec_body.forward(outs, std::vector<cv::String>{"p2o.AveragePool.1", "swish_12.tmp_0"});
    const cv::Mat& pool = outs[0];
    const cv::Mat& feat = outs[1];  // [N,120,1,T]
    const int n = feat.size[0], c = feat.size[1], t = feat.size[3];
    cv::Mat neck_out(4, feat.size.p, CV_32F);
    for (int i = 0; i < n; ++i) {
        const cv::Mat seq(c, t, CV_32F, const_cast<float*>(feat.ptr<float>(i)));
        const cv::Mat out = d.neck->run(seq.t());
        cv::Mat dst(c, t, CV_32F, neck_out.ptr<float>(i));
        cv::transpose(out, dst);
    }
    d.rec_head.setInput(pool, "p2o.AveragePool.1");
    d.rec_head.setInput(neck_out, "transpose_50.tmp_0");
    return d.rec_head.forward().clone();
}

std::vector<Quad> Engine::Impl::detect(const cv::Mat& img, const StopFlag* cancel) {
    const int h = img.rows, w = img.cols;
    double ratio = 1.0;
    if (std::max(h, w) > kDetLimitSide) ratio = double(kDetLimitSide) / std::max(h, w);
    const int rh = std::max(32, static_cast<int>(std::lround(h * ratio / 32.0)) * 32);
    const int rw = std::max(32, static_cast<int>(std::lround(w * ratio / 32.0)) * 32);
    cv::Mat resized;
    cv::resize(img, resized, cv::Size(rw, rh), 0, 0, cv::INTER_LINEAR);
    cv::Mat f;
    resized.convertTo(f, CV_32FC3, 1.0 / 255.0);
    // PaddleOCR normalises its BGR pixels with ImageNet's RGB mean and deviation as given.
    f -= cv::Scalar(0.485, 0.456, 0.406);
    cv::divide(f, cv::Scalar(0.229, 0.224, 0.225), f);
    const cv::Mat blob = cv::dnn::blobFromImage(f);
    // OpenCV 4.6 reads the detector wrong on an input of another size than the one before (a
    // landscape page after a portrait one finds nothing): a new size gets the network afresh.
    if (det_size != cv::Size(rw, rh)) {
        if (!det_size.empty()) det = load_net(det_path);
        det_size = cv::Size(rw, rh);
    }
    det.setInput(blob);
    const cv::Mat out = det.forward();
    throw_if_cancelled(cancel);
    const cv::Mat pred(rh, rw, CV_32F, const_cast<float*>(out.ptr<float>()));
    cv::Mat bitmap = pred > kDetThresh;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Quad> quads;
    const float sx = float(w) / rw, sy = float(h) / rh;
    for (size_t i = 0; i < contours.size() && int(i) < kDetMaxCandidates; ++i) {
        if (contours[i].size() < 3) continue;
        const cv::RotatedRect r = cv::minAreaRect(contours[i]);
        if (std::min(r.size.width, r.size.height) < kDetMinSize) continue;
        if (box_score(pred, ordered_quad(r)) < kDetBoxThresh) continue;
        // Unclip: grow the box by area * ratio / perimeter on every side.
        const double area = double(r.size.width) * r.size.height;
        const double perim = 2.0 * (double(r.size.width) + r.size.height);
        const float grow = static_cast<float>(area * kDetUnclip / perim);
        cv::RotatedRect big(r.center, cv::Size2f(r.size.width + 2 * grow, r.size.height + 2 * grow),
                            r.angle);
        if (std::min(big.size.width, big.size.height) < kDetMinSize + 2) continue;
        Quad q = ordered_quad(big);
        for (cv::Point2f& p : q.p) {
            p.x = std::clamp(p.x * sx, 0.0f, float(w - 1));
            p.y = std::clamp(p.y * sy, 0.0f, float(h - 1));
        }
        if (dist(q.p[0], q.p[1]) <= 3 || dist(q.p[0], q.p[3]) <= 3) continue;
        quads.push_back(q);
    }
    return quads;
}

void Engine::Impl::classify(std::vector<LineCrop>& lines) {
    for (size_t start = 0; start < lines.size(); start += kRecBatch) {
        std::vector<const cv::Mat*> batch;
        for (size_t i = start; i < std::min(lines.size(), start + kRecBatch); ++i) {
            batch.push_back(&lines[i].image);
        }
        cls.setInput(line_blob(batch, kRecHeight, kClsWidth, nullptr));
        const cv::Mat out = cls.forward();
        for (size_t k = 0; k < batch.size(); ++k) {
            const float* p = out.ptr<float>(int(k));
            if (p[1] > p[0] && p[1] > kClsThresh) {
                LineCrop& l = lines[start + k];
                cv::rotate(l.image, l.image, cv::ROTATE_180);
                l.flipped = true;
            }
        }
    }
}

std::vector<std::pair<QString, float>> Engine::Impl::recognise(
    std::vector<LineCrop>& lines, std::vector<std::vector<Char>>& chars, const StopFlag* cancel) {
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    const auto ratio = [&](size_t i) {
        return double(lines[i].image.cols) / std::max(1, lines[i].image.rows);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return ratio(a) < ratio(b); });
    std::vector<std::pair<QString, float>> results(lines.size());
    chars.assign(lines.size(), {});
    for (size_t start = 0, end = 0; start < order.size(); start = end) {
        throw_if_cancelled(cancel);
        // Lines of like width together, padded to the widest.
        double max_ratio = double(kRecMinWidth) / kRecHeight;
        std::vector<const cv::Mat*> batch;
        for (end = start; end < order.size() && end - start < size_t(kRecBatch); ++end) {
            const double r = std::max(max_ratio, ratio(order[end]));
            if (end > start && (end - start + 1) * kRecHeight * r > kRecBatchColumns) break;
            max_ratio = r;
            batch.push_back(&lines[order[end]].image);
        }
        const int width = static_cast<int>(kRecHeight * max_ratio);
        std::vector<int> widths;
        const cv::Mat blob = line_blob(batch, kRecHeight, width, &widths);
        // The models' call order, as for the tests.
        rec_body.setInput(blob);
        std::vector<cv::Mat> outs;
        rec_body.forward(outs, std::vector<cv::String>{"p2o.AveragePool.1", "swish_12.tmp_0"});
        const cv::Mat& feat = outs[1];
        const int c = feat.size[1], t = feat.size[3];
        cv::Mat neck_out(4, feat.size.p, CV_32F);
        for (int i = 0; i < feat.size[0]; ++i) {
            const cv::Mat seq(c, t, CV_32F, const_cast<float*>(feat.ptr<float>(i)));
            const cv::Mat out = neck->run(seq.t());
            cv::Mat dst(c, t, CV_32F, neck_out.ptr<float>(i));
            cv::transpose(out, dst);
        }
        rec_head.setInput(outs[0], "p2o.AveragePool.1");
        rec_head.setInput(neck_out, "transpose_50.tmp_0");
        const cv::Mat probs = rec_head.forward();  // [N, classes, 1, T]
        const int classes = probs.size[1];
        for (size_t k = 0; k < batch.size(); ++k) {
            const float* p = probs.ptr<float>(int(k));
            QString text;
            double score = 0;
            int count = 0;
            int previous = -1;
            std::vector<Char>& line_chars = chars[order[start + k]];
            for (int step = 0; step < t; ++step) {
                int best = 0;
                float top = p[step];
                for (int cls_i = 1; cls_i < classes; ++cls_i) {
                    const float v = p[size_t(cls_i) * t + step];
                    if (v > top) {
                        top = v;
                        best = cls_i;
                    }
                }
                if (best != 0 && best != previous && best - 1 < keys.size()) {
                    const QString ch = keys[best - 1];
                    text += ch;
                    score += top;
                    ++count;
                    // The step's centre in the padded input, then along the crop.
                    const double x = (step + 0.5) * double(width) / t;
                    line_chars.push_back({ch, x / widths[k], step});
                }
                previous = best;
            }
            restore_spaces(line_chars, *batch[k]);
            fix_letter_case(line_chars);
            text.clear();
            for (const Char& c : line_chars) text += c.text;
            results[order[start + k]] = {text, count ? float(score / count) : 0.0f};
        }
    }
    return results;
}

PageReading Engine::Impl::read_upright(const cv::Mat& img, const StopFlag* cancel, int* tall_lines,
                                       int* flipped_lines) {
    const std::vector<Quad> quads = detect(img, cancel);
    std::vector<LineCrop> lines;
    lines.reserve(quads.size());
    *tall_lines = 0;
    for (const Quad& q : quads) {
        LineCrop l;
        l.quad = q;
        l.image = crop_line(img, q, l.turned);
        if (l.turned) ++*tall_lines;
        lines.push_back(std::move(l));
    }
    PageReading reading;
    reading.page.size = QSizeF(img.cols, img.rows);
    if (lines.empty()) return reading;
    // Most lines standing tall: the page lies on its side; the caller turns it.
    if (*tall_lines * 2 > int(lines.size()) && lines.size() >= 3) return reading;
    throw_if_cancelled(cancel);
    classify(lines);
    *flipped_lines = 0;
    for (const LineCrop& l : lines) *flipped_lines += l.flipped ? 1 : 0;
    if (*flipped_lines * 2 > int(lines.size()) && lines.size() >= 2) return reading;
    std::vector<std::vector<Char>> chars;
    auto texts = recognise(lines, chars, cancel);
    // The classifier sees a long line squeezed to 192 columns and now and then takes it for
    // upside down: a line it turned is read the other way too, and the surer reading kept.
    std::vector<LineCrop> unturned;
    std::vector<size_t> which;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].flipped) continue;
        LineCrop copy = lines[i];
        cv::rotate(lines[i].image, copy.image, cv::ROTATE_180);
        copy.flipped = false;
        unturned.push_back(std::move(copy));
        which.push_back(i);
    }
    if (!unturned.empty()) {
        std::vector<std::vector<Char>> other_chars;
        const auto other = recognise(unturned, other_chars, cancel);
        for (size_t k = 0; k < which.size(); ++k) {
            const size_t i = which[k];
            if (other[k].second > texts[i].second) {
                texts[i] = other[k];
                chars[i] = std::move(other_chars[k]);
                lines[i] = std::move(unturned[k]);
            }
        }
    }
    QList<OcrLine> found;
    QStringList found_text;
    QList<LineShape> shapes;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (texts[i].first.trimmed().isEmpty() || texts[i].second < kDropScore) continue;
        OcrLine line;
        line.words = words_of(lines[i], chars[i]);
        if (line.words.isEmpty()) continue;
        line.box = span_box(lines[i], 0.0, 1.0);
        line.angle = lines[i].turned ? (lines[i].flipped ? 90 : 270) : (lines[i].flipped ? 180 : 0);
        line.descent = line.angle == 0 ? line.box.height() * 0.12 : 0;
        found.append(line);
        found_text.append(texts[i].first.trimmed());
        const Quad& q = lines[i].quad;
        if (lines[i].turned) {
            const QRectF& b = line.box;
            shapes.append({QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()),
                           b.height()});
        } else {
            const auto mid = [](cv::Point2f a, cv::Point2f b) {
                return QPointF((a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
            };
            shapes.append({mid(q.p[0], q.p[3]), mid(q.p[1], q.p[2]),
                           (dist(q.p[0], q.p[3]) + dist(q.p[1], q.p[2])) / 2});
        }
    }
    join_split_lines(found, found_text, shapes);
    cv::Mat grey;
    cv::cvtColor(img, grey, cv::COLOR_BGR2GRAY);
    QStringList blocks;
    for (const QList<int>& block : in_reading_order(shapes, find_rules(grey))) {
        QString text;
        for (int k = 0; k < block.size(); ++k) {
            const int i = block[k];
            reading.page.lines.append(found[i]);
            if (k > 0) {
                // The next cell of a table's row stays on the row's line.
                const LineShape& a = shapes[block[k - 1]];
                const LineShape& b = shapes[i];
                const bool level =
                    std::abs((a.left.y() + a.right.y()) - (b.left.y() + b.right.y())) <
                    std::max(a.height, b.height);
                // A new paragraph: its first line indented, or the line before it short.
                const double h = std::max(a.height, b.height);
                const bool indented = b.left.x() - a.left.x() > 1.2 * h;
                const bool short_before = a.right.x() < b.right.x() - 3.5 * h;
                if (level && b.left.x() > a.right.x()) {
                    text += QLatin1Char('\t');
                } else {
                    text +=
                        indented || short_before ? QStringLiteral("\n\n") : QStringLiteral("\n");
                }
            }
            text += found_text[i];
        }
        blocks.append(text);
    }
    reading.text = blocks.join(QStringLiteral("\n\n"));
    return reading;
}

namespace {

// A point of the page turned clockwise by `turns` quarters, back in the page as given (w x h).
QPointF unturn(QPointF p, int turns, double w, double h) {
    switch (turns) {
        case 1:
            return {p.y(), h - p.x()};
        case 2:
            return {w - p.x(), h - p.y()};
        case 3:
            return {w - p.y(), p.x()};
        default:
            return p;
    }
}

QRectF unturn(const QRectF& r, int turns, double w, double h) {
    return QRectF(unturn(r.topLeft(), turns, w, h), unturn(r.bottomRight(), turns, w, h))
        .normalized();
}

}  // namespace

PageReading Engine::read(const cv::Mat& bgr, const StopFlag* cancel) {
    throw_if_cancelled(cancel);
    int turns = 0;
    cv::Mat img = bgr;
    PageReading reading;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int tall = 0, flipped = 0;
        reading = impl_->read_upright(img, cancel, &tall, &flipped);
        if (!reading.page.lines.isEmpty() || !reading.text.isEmpty()) break;
        int more = 0;
        if (tall >= 3) {
            more = 1;  // on its side: a quarter turn, then the classifier says which way up
        } else if (flipped >= 2) {
            more = 2;
        } else {
            break;
        }
        turns = (turns + more) % 4;
        img = cv::Mat();  // never rotated in place: bgr is the caller's
        cv::rotate(bgr, img,
                   turns == 1   ? cv::ROTATE_90_CLOCKWISE
                   : turns == 2 ? cv::ROTATE_180
                                : cv::ROTATE_90_COUNTERCLOCKWISE);
        if (turns == 0) img = bgr;
    }
    // A page on its side may give the detector no lines it can stand upright (each character a
    // box of its own): when little was read, the page is read turned either way and the reading
    // with more text kept.
    const auto chars_of = [](const PageReading& r) {
        return r.text.size() - r.text.count(QLatin1Char(' ')) - r.text.count(QLatin1Char('\n'));
    };
    if (turns == 0 && chars_of(reading) < 10) {
        for (const int side : {1, 3}) {
            throw_if_cancelled(cancel);
            cv::Mat turned;
            cv::rotate(bgr, turned,
                       side == 1 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE);
            int tall = 0, flipped = 0;
            PageReading other = impl_->read_upright(turned, cancel, &tall, &flipped);
            if (chars_of(other) > chars_of(reading) + 10) {
                reading = std::move(other);
                turns = side;
            }
        }
    }
    if (turns != 0) {
        const double w = bgr.cols, h = bgr.rows;
        for (OcrLine& line : reading.page.lines) {
            line.box = unturn(line.box, turns, w, h);
            line.angle = (line.angle + 90 * turns) % 360;
            line.descent = 0;
            for (OcrWord& word : line.words) word.box = unturn(word.box, turns, w, h);
        }
    }
    reading.page.size = QSizeF(bgr.cols, bgr.rows);
    return reading;
}

namespace {

std::mutex pool_mutex;
std::vector<std::pair<QString, std::unique_ptr<Engine>>>& pool() {
    static std::vector<std::pair<QString, std::unique_ptr<Engine>>> engines;
    return engines;
}

}  // namespace

EngineLease::EngineLease(const QString& dir) : dir_(dir) {
    {
        const std::lock_guard<std::mutex> lock(pool_mutex);
        auto& engines = pool();
        for (auto it = engines.begin(); it != engines.end(); ++it) {
            if (it->first == dir) {
                engine_ = std::move(it->second);
                engines.erase(it);
                break;
            }
        }
    }
    if (!engine_) {
        // One thread per page: pages run side by side instead.
        cv::setNumThreads(1);
        engine_ = std::make_unique<Engine>(dir);
    }
}

EngineLease::~EngineLease() {
    if (!engine_) return;
    const std::lock_guard<std::mutex> lock(pool_mutex);
    pool().emplace_back(dir_, std::move(engine_));
}

}  // namespace lx::ppocr
