#pragma once

#include <QString>
#include <opencv2/core.hpp>
#include <vector>

namespace lx::ppocr {

// The PP-OCRv4 recognizer's SVTR neck, which OpenCV 4.6 cannot run from the ONNX graph: two
// transformer blocks (LayerNorm, eight-head self-attention, LayerNorm, a SiLU MLP, each with its
// residual) and a final LayerNorm over the sequence of column features. Weights come from
// rec_neck.bin, written by scripts/ppocr/prepare_models.py from the model itself.
class SvtrNeck {
public:
    // Throws lx::Error when the file is missing or not of the expected layout.
    explicit SvtrNeck(const QString& path);

    // `seq`: T rows of 120 features (CV_32F, T x 120). Returns the same shape.
    cv::Mat run(const cv::Mat& seq) const;

private:
    struct Norm {
        float eps = 1e-5f;
        cv::Mat gamma, beta;  // 1 x C
    };
    struct Block {
        Norm norm1;
        cv::Mat qkv_w, qkv_b;    // C x 3C, 1 x 3C
        cv::Mat proj_w, proj_b;  // C x C, 1 x C
        Norm norm2;
        cv::Mat fc1_w, fc1_b;  // C x 2C, 1 x 2C
        cv::Mat fc2_w, fc2_b;  // 2C x C, 1 x C
    };
    std::vector<Block> blocks_;
    Norm final_norm_;
};

}  // namespace lx::ppocr
