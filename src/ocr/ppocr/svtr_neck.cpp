/*
 * Loads a small transformer's weights from a binary file and runs them over a float sequence, one
 * 120-wide row per step. The constructor pulls tensors through a bounds-checked cursor in one
 * fixed order and throws Error on a short file or a wrong shape, so the inference code can rely on
 * the dimensions. Inference then sends a copy of the input through the loaded blocks, each adding
 * self-attention and then a feed-forward result to its own input, and ends with a normalisation.
 * The output has the input's shape, and the weights are only read.
 */
#include "ocr/ppocr/svtr_neck.h"

#include <QFile>
#include <cmath>
#include <cstring>

#include "common/errors.h"

namespace lx::ppocr {

namespace {

constexpr int kDim = 120;
constexpr int kHeads = 8;
// 120 / 8 = 15 without remainder, so the heads' column ranges cover a matrix's 120 columns
// exactly.
constexpr int kHeadDim = kDim / kHeads;

class Reader {
public:
    explicit Reader(QByteArray bytes) : bytes_(std::move(bytes)) {}

    quint32 u32() {
        need(4);
        quint32 v = 0;
        std::memcpy(&v, bytes_.constData() + pos_, 4);
        pos_ += 4;
        return v;
    }
    // One tensor, as a 2-D matrix (a vector becomes 1 x n).
    cv::Mat tensor() {
        const quint32 ndim = u32();
        if (ndim < 1 || ndim > 2) bad();
        int rows = 1, cols = 0;
        if (ndim == 1) {
            cols = static_cast<int>(u32());
        } else {
            rows = static_cast<int>(u32());
            cols = static_cast<int>(u32());
        }
        // A count above the int range turns negative in the cast and is caught here too. The 4096
        // limit caps a tensor at 64 MiB, so a damaged header cannot overflow n or ask for a huge
        // allocation.
        if (rows <= 0 || cols <= 0 || rows > 4096 || cols > 4096) bad();
        const qsizetype n = qsizetype(rows) * cols * 4;
        need(n);
        cv::Mat m(rows, cols, CV_32F);
        std::memcpy(m.ptr<float>(), bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        return m;
    }
    bool at_end() const { return pos_ == bytes_.size(); }
    [[noreturn]] static void bad() {
        throw Error(QStringLiteral("PP-OCR 模型文件 rec_neck.bin 已损坏"));
    }

private:
    void need(qsizetype n) const {
        // Compares with what is left instead of computing pos_ + n; pos_ never passes the end, so
        // the difference cannot go negative.
        if (bytes_.size() - pos_ < n) bad();
    }
    QByteArray bytes_;
    qsizetype pos_ = 0;
};

void expect(const cv::Mat& m, int rows, int cols) {
    if (m.rows != rows || m.cols != cols) Reader::bad();
}

// Normalises each row by its own mean and variance (divided by the column count), then scales by
// gamma and shifts by beta. A positive eps keeps a constant row finite: its deviations are 0, so
// the result is just beta.
void layer_norm(const cv::Mat& x, cv::Mat& out, float eps, const cv::Mat& gamma,
                const cv::Mat& beta) {
    out.create(x.size(), CV_32F);
    const float* g = gamma.ptr<float>();
    const float* b = beta.ptr<float>();
    for (int r = 0; r < x.rows; ++r) {
        const float* in = x.ptr<float>(r);
        float* o = out.ptr<float>(r);
        double mean = 0;
        for (int c = 0; c < x.cols; ++c) mean += in[c];
        mean /= x.cols;
        double var = 0;
        for (int c = 0; c < x.cols; ++c) var += (in[c] - mean) * (in[c] - mean);
        var /= x.cols;
        const double inv = 1.0 / std::sqrt(var + eps);
        for (int c = 0; c < x.cols; ++c) {
            o[c] = static_cast<float>((in[c] - mean) * inv) * g[c] + b[c];
        }
    }
}

// x * w + b, b added to every row.
cv::Mat linear(const cv::Mat& x, const cv::Mat& w, const cv::Mat& b) {
    cv::Mat y;
    cv::gemm(x, w, 1.0, cv::Mat(), 0.0, y);
    for (int r = 0; r < y.rows; ++r) y.row(r) += b;
    return y;
}

}  // namespace

SvtrNeck::SvtrNeck(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法读取 PP-OCR 模型文件 %1：%2").arg(path, f.errorString()));
    }
    Reader in(f.readAll());
    char magic[8];
    for (char& c : magic) c = static_cast<char>(0);
    {
        // "LXNECK1\0"
        const quint32 a = in.u32(), b = in.u32();
        std::memcpy(magic, &a, 4);
        std::memcpy(magic + 4, &b, 4);
    }
    // Eight bytes are compared, so the literal's terminating zero must match as well.
    if (std::memcmp(magic, "LXNECK1", 8) != 0) Reader::bad();
    const quint32 count = in.u32();
    // Two blocks of 14 tensors (two norms of 3, four weight and bias pairs) plus the final norm's
    // 3 make 31.
    if (count != 31) Reader::bad();
    const auto norm = [&in]() {
        Norm n;
        const cv::Mat eps = in.tensor();
        expect(eps, 1, 1);
        n.eps = eps.at<float>(0);
        n.gamma = in.tensor();
        n.beta = in.tensor();
        expect(n.gamma, 1, kDim);
        expect(n.beta, 1, kDim);
        return n;
    };
    // The read order is the file's layout. Shape checks cannot catch every swap: gamma and beta,
    // or the two norms, have equal shapes.
    for (int i = 0; i < 2; ++i) {
        Block blk;
        blk.norm1 = norm();
        blk.qkv_w = in.tensor();
        blk.qkv_b = in.tensor();
        blk.proj_w = in.tensor();
        blk.proj_b = in.tensor();
        blk.norm2 = norm();
        blk.fc1_w = in.tensor();
        blk.fc1_b = in.tensor();
        blk.fc2_w = in.tensor();
        blk.fc2_b = in.tensor();
        expect(blk.qkv_w, kDim, 3 * kDim);
        expect(blk.qkv_b, 1, 3 * kDim);
        expect(blk.proj_w, kDim, kDim);
        expect(blk.proj_b, 1, kDim);
        expect(blk.fc1_w, kDim, 2 * kDim);
        expect(blk.fc1_b, 1, 2 * kDim);
        expect(blk.fc2_w, 2 * kDim, kDim);
        expect(blk.fc2_b, 1, kDim);
        blocks_.push_back(std::move(blk));
    }
    final_norm_ = norm();
    if (!in.at_end()) Reader::bad();
}

cv::Mat SvtrNeck::run(const cv::Mat& seq) const {
    CV_Assert(seq.type() == CV_32F && seq.cols == kDim);
    // Cloned because the += steps below write in place, and a plain Mat copy would share the
    // caller's data.
    cv::Mat x = seq.clone();
    const int t = x.rows;
    const float scale = 1.0f / std::sqrt(static_cast<float>(kHeadDim));
    cv::Mat h, att(t, kDim, CV_32F), scores(t, t, CV_32F);
    for (const Block& blk : blocks_) {
        layer_norm(x, h, blk.norm1.eps, blk.norm1.gamma, blk.norm1.beta);
        const cv::Mat qkv = linear(h, blk.qkv_w, blk.qkv_b);  // t x 3C: q | k | v, head-major
        for (int head = 0; head < kHeads; ++head) {
            const cv::Mat q = qkv.colRange(head * kHeadDim, (head + 1) * kHeadDim);
            const cv::Mat k = qkv.colRange(kDim + head * kHeadDim, kDim + (head + 1) * kHeadDim);
            const cv::Mat v =
                qkv.colRange(2 * kDim + head * kHeadDim, 2 * kDim + (head + 1) * kHeadDim);
            // GEMM_2_T transposes k, so scores(r, c) is the scaled dot product of step r's query
            // and step c's key.
            cv::gemm(q, k, scale, cv::Mat(), 0.0, scores, cv::GEMM_2_T);
            for (int r = 0; r < t; ++r) {
                float* s = scores.ptr<float>(r);
                // Softmax with the row's maximum subtracted first: no exponent exceeds 0, so exp
                // cannot overflow and the sum is at least 1. Scores 100 and 98 become 1 and 0.135,
                // then 0.88 and 0.12.
                float top = s[0];
                for (int c = 1; c < t; ++c) top = std::max(top, s[c]);
                double sum = 0;
                for (int c = 0; c < t; ++c) {
                    s[c] = std::exp(s[c] - top);
                    sum += s[c];
                }
                const float inv = static_cast<float>(1.0 / sum);
                for (int c = 0; c < t; ++c) s[c] *= inv;
            }
            cv::Mat out = att.colRange(head * kHeadDim, (head + 1) * kHeadDim);
            cv::Mat prod;
            cv::gemm(scores, v, 1.0, cv::Mat(), 0.0, prod);
            // out is a view into att, so the product must be copied into it; assigning it would
            // only rebind the header and leave att unchanged.
            prod.copyTo(out);
        }
        x += linear(att, blk.proj_w, blk.proj_b);
        layer_norm(x, h, blk.norm2.eps, blk.norm2.gamma, blk.norm2.beta);
        cv::Mat m = linear(h, blk.fc1_w, blk.fc1_b);
        for (int r = 0; r < m.rows; ++r) {
            float* p = m.ptr<float>(r);
            // Swish, x times sigmoid(x): 0 stays 0 and 2 gives about 1.76, while large negative
            // values go to 0.
            for (int c = 0; c < m.cols; ++c) p[c] = p[c] / (1.0f + std::exp(-p[c]));
        }
        x += linear(m, blk.fc2_w, blk.fc2_b);
    }
    cv::Mat out;
    layer_norm(x, out, final_norm_.eps, final_norm_.gamma, final_norm_.beta);
    return out;
}

}  // namespace lx::ppocr
