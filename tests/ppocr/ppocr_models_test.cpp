// The prepared models (scripts/ppocr/prepare_models.py) run by OpenCV 4.6, with the recogniser's
// neck run by our own code, against the original models run by ONNX Runtime on the same inputs.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "formats/images/image.h"
#include "ocr/ppocr/ppocr_engine.h"
#include "ppocr/ppocr_test_tools.h"
#include "support/test_support.h"

namespace lx {
namespace {

// Holds run_model.mjs and the node_modules with ONNX Runtime. The source directory is a string
// literal set at build time, joined to the rest by the compiler.
const QString kOrtDir = QStringLiteral(LX_SOURCE_DIR "/tests/ortref");

// The test page in BGR.
cv::Mat bgr_page() {
    const Image img = Image::open_file(test::data_path("ppocr/clean300.png")).converted_to_rgb();
    const PackedPixels px = img.packed_pixels();
    // This Mat only borrows the packed rows, so px must outlive it. The const_cast is there
    // because the constructor takes a mutable pointer; cvtColor writes into bgr, which owns its
    // pixels and can be returned.
    const cv::Mat rgb(img.height(), img.width(), CV_8UC3, const_cast<char*>(px.rows.constData()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// An NCHW blob of BGR crops, each resized to `height` (and to `width` when squeeze) and scaled
// to [-1, 1], zero-padded to `width`.
cv::Mat line_blob(const std::vector<cv::Mat>& crops, int height, int width, bool squeeze) {
    const int sizes[4] = {int(crops.size()), 3, height, width};
    // The zero fill is the padding: columns to the right of a narrow crop are never written. After
    // the scaling below, zero is mid-grey.
    cv::Mat blob(4, sizes, CV_32F, cv::Scalar(0));
    for (size_t n = 0; n < crops.size(); ++n) {
        // Keeps the aspect ratio up to the blob's width. At height 48, a crop of 1790 x 84 becomes
        // ceil(1022.9) = 1023 wide and one of 600 x 84 becomes 343. Both fit in 1024, but in a
        // blob 192 wide both are squeezed to 192.
        const int w =
            squeeze
                ? width
                : std::min(width, int(std::ceil(height * double(crops[n].cols) / crops[n].rows)));
        cv::Mat r, f;
        cv::resize(crops[n], r, cv::Size(w, height));
        // Maps 0 to -1 and 255 to 1.
        r.convertTo(f, CV_32FC3, 2.0 / 255.0, -1.0);
        std::vector<cv::Mat> ch;
        cv::split(f, ch);
        for (int c = 0; c < 3; ++c) {
            // The Mat is a header over one channel plane of the blob, and the Rect a view of its
            // left part. Size and type match the source, so copyTo writes in place; with a
            // mismatch it would allocate new memory and leave the blob at zero.
            ch[c].copyTo(cv::Mat(height, width, CV_32F,
                                 blob.ptr<float>(int(n), c))(cv::Rect(0, 0, w, height)));
        }
    }
    return blob;
}

// The original model's output for `blob` by ONNX Runtime, flat.
std::vector<float> ort_output(const QString& model, const cv::Mat& blob) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.f32"), out = dir.filePath("out.f32");
    // Raw floats in the machine's byte order. The blob must be continuous, as one pointer stands
    // for all of it.
    test::write_file(in, QByteArray(reinterpret_cast<const char*>(blob.ptr<float>()),
                                    qsizetype(blob.total() * sizeof(float))));
    QStringList shape;
    // The file has no header, so the shape travels as an argument, such as "2,3,48,1024".
    for (int i = 0; i < blob.dims; ++i) shape << QString::number(blob.size[i]);
    int code = -1;
    test::run_tool("node",
                   {kOrtDir + "/run_model.mjs", *test::ppocr_models_dir() + "/source/" + model, in,
                    shape.join(','), out},
                   &code);
    // A fatal assertion cannot be used in a function that returns a value. The callers compare the
    // size of the result before they index it.
    EXPECT_EQ(code, 0) << "ONNX Runtime failed on " << model.toStdString();
    const QByteArray bytes = test::read_file(out);
    std::vector<float> v(size_t(bytes.size()) / sizeof(float));
    std::memcpy(v.data(), bytes.constData(), v.size() * sizeof(float));
    return v;
}

class PreparedModels : public ::testing::Test {
protected:
    // Missing models fail the test, while a missing node or ONNX Runtime skips it. Either way the
    // body does not run, so it can rely on engine_ being set.
    void SetUp() override {
        ASSERT_TRUE(test::ppocr_models_dir())
            << "PP-OCR models not installed: scripts/install-deps.sh --with-tests";
        if (QStandardPaths::findExecutable("node").isEmpty()) GTEST_SKIP() << "node missing";
        if (!QFileInfo::exists(kOrtDir + "/node_modules/onnxruntime-node")) {
            GTEST_SKIP() << "ONNX Runtime is not installed (scripts/install-deps.sh --with-tests)";
        }
        engine_ = std::make_unique<ppocr::Engine>(*test::ppocr_models_dir());
        page_ = bgr_page();
        // The first line of prose and the short last line of its paragraph (make.sh's page).
        lines_ = {page_(cv::Rect(380, 236, 1790, 84)).clone(),
                  page_(cv::Rect(285, 455, 600, 84)).clone()};
    }
    std::unique_ptr<ppocr::Engine> engine_;
    cv::Mat page_;
    // Clones, so they stay valid and continuous whatever happens to page_.
    std::vector<cv::Mat> lines_;
};

TEST_F(PreparedModels, RecogniserMatchesOnnxRuntime) {
    const cv::Mat blob = line_blob(lines_, 48, 1024, false);
    const cv::Mat ours = engine_->recogniser_probs(blob);  // [N, classes, 1, T]
    const std::vector<float> ref = ort_output("ch_PP-OCRv4_rec_infer.onnx", blob);  // [N, T, C]
    const int n = ours.size[0], classes = ours.size[1], t = ours.size[3];
    ASSERT_EQ(ref.size(), size_t(n) * classes * t);
    double worst = 0;
    int argmax_differs = 0, characters = 0;
    for (int i = 0; i < n; ++i) {
        const float* o = ours.ptr<float>(i);
        for (int s = 0; s < t; ++s) {
            // The two outputs are laid out differently: ours keeps all steps of a class together,
            // the reference all classes of a step. Class c at step s is therefore o[c * t + s] on
            // one side and r[c] on the other.
            const float* r = ref.data() + (size_t(i) * t + s) * classes;
            int best_o = 0, best_r = 0;
            for (int c = 0; c < classes; ++c) {
                const float v = o[size_t(c) * t + s];
                worst = std::max(worst, double(std::abs(v - r[c])));
                if (v > o[size_t(best_o) * t + s]) best_o = c;
                if (r[c] > r[best_r]) best_r = c;
            }
            // Small differences in the probabilities are tolerated, but the best class must agree
            // at each step, since that decides the text. Class 0 is the blank, so the next count
            // is of steps where the reference sees a character.
            argmax_differs += best_o != best_r;
            characters += best_r != 0;
        }
    }
    EXPECT_LE(worst, 1e-3);
    EXPECT_EQ(argmax_differs, 0);
    EXPECT_GT(characters, 40);  // the crops hold text, not blanks
}

TEST_F(PreparedModels, DetectorMatchesOnnxRuntime) {
    cv::Mat small, f;
    cv::resize(page_, small, cv::Size(480, 672));
    small.convertTo(f, CV_32FC3, 1.0 / 255.0);
    // The means are for values in 0 to 1, so the division by 255 has to come first. Channel 0 is
    // blue here: a blue of 255 becomes (1 - 0.485) / 0.229 = 2.249.
    f -= cv::Scalar(0.485, 0.456, 0.406);
    cv::divide(f, cv::Scalar(0.229, 0.224, 0.225), f);
    const cv::Mat blob = cv::dnn::blobFromImage(f);
    const cv::Mat ours = engine_->detector_map(blob);
    const std::vector<float> ref = ort_output("ch_PP-OCRv4_det_infer.onnx", blob);
    ASSERT_EQ(ref.size(), ours.total());
    double worst = 0, text = 0;
    const float* o = ours.ptr<float>();
    for (size_t i = 0; i < ref.size(); ++i) {
        worst = std::max(worst, double(std::abs(o[i] - ref[i])));
        // Counts the pixels the reference takes for text, so that two blank maps cannot pass as a
        // match.
        text += ref[i] > 0.3f;
    }
    EXPECT_LE(worst, 1e-3);
    EXPECT_GT(text, 1000);
}

TEST_F(PreparedModels, ClassifierMatchesOnnxRuntime) {
    std::vector<cv::Mat> crops = lines_;
    cv::Mat turned;
    // An upside-down line, so that the classifier is compared on both orientations.
    cv::rotate(lines_[1], turned, cv::ROTATE_180);
    crops.push_back(turned);
    const cv::Mat blob = line_blob(crops, 48, 192, false);
    const cv::Mat ours = engine_->classifier_probs(blob);
    const std::vector<float> ref = ort_output("ch_ppocr_mobile_v2.0_cls_infer.onnx", blob);
    ASSERT_EQ(ref.size(), ours.total());
    for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(ours.ptr<float>()[i], ref[i], 1e-3);
}

}  // namespace
}  // namespace lx
