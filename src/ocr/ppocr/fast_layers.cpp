/*
 * Implements two custom layers for OpenCV's DNN module and registers them under the type names
 * that the model file uses. While loading a network, OpenCV builds each layer through its create
 * function, asks getMemoryShapes for the output size, and then calls forward with buffers already
 * allocated. Both layers work on 32-bit floats with plain loops on the calling thread.
 * Registration has to come before the model is read; the Engine constructor does it first.
 */
#include "ocr/ppocr/fast_layers.h"

#include <algorithm>
#include <mutex>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

namespace lx::ppocr {

namespace {

// The constructor rejects weights of another size, so the loops can rely on this constant.
constexpr int kKernel = 5;

class DepthwiseLayer : public cv::dnn::Layer {
public:
    // The base class takes the blobs over from params: blobs[0] holds the weights and blobs[1] the
    // bias, one value per channel. A mismatch raises cv::Exception while the model loads, before
    // forward can read past either array.
    explicit DepthwiseLayer(const cv::dnn::LayerParams& params) : Layer(params) {
        stride_h_ = params.get<int>("stride_h", 1);
        pad_ = params.get<int>("pad", 2);
        CV_Assert(blobs.size() == 2);
        CV_Assert(blobs[0].dims == 4 && blobs[0].size[1] == 1 && blobs[0].size[2] == kKernel &&
                  blobs[0].size[3] == kKernel);
        CV_Assert(int(blobs[1].total()) == blobs[0].size[0]);
    }

    static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params) {
        return cv::Ptr<cv::dnn::Layer>(new DepthwiseLayer(params));
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int,
                         std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>&) const override {
        const cv::dnn::MatShape& in = inputs[0];
        CV_Assert(in.size() == 4 && in[1] == blobs[0].size[0]);
        // With pad 2 and stride_h 2, a height of 48 gives (48 + 4 - 5) / 2 + 1 = 24, while a width
        // of 320 stays 320.
        outputs = {{in[0], in[1], (in[2] + 2 * pad_ - kKernel) / stride_h_ + 1,
                    in[3] + 2 * pad_ - kKernel + 1}};
        // False tells OpenCV that the layer cannot work in place: each output value needs input
        // neighbours that an overwrite would destroy.
        return false;
    }

    void forward(cv::InputArrayOfArrays inputs_arr, cv::OutputArrayOfArrays outputs_arr,
                 cv::OutputArrayOfArrays) override {
        std::vector<cv::Mat> inputs, outputs;
        inputs_arr.getMatVector(inputs);
        outputs_arr.getMatVector(outputs);
        const cv::Mat& in = inputs[0];
        cv::Mat& out = outputs[0];
        const int n = in.size[0], c = in.size[1], ih = in.size[2], iw = in.size[3];
        const int oh = out.size[2], ow = out.size[3];
        const float* weights = blobs[0].ptr<float>();
        const float* bias = blobs[1].ptr<float>();
        for (int b = 0; b < n; ++b) {
            for (int ch = 0; ch < c; ++ch) {
                const float* src = in.ptr<float>(b, ch);
                float* dst = out.ptr<float>(b, ch);
                // Each channel has its own 25 weights, so channel 3 starts at offset 75.
                const float* w = weights + size_t(ch) * kKernel * kKernel;
                for (int oy = 0; oy < oh; ++oy) {
                    float* __restrict row = dst + size_t(oy) * ow;
                    // The row must be set to the bias first, because the loops below only add to
                    // it and the output buffer may hold old values.
                    for (int ox = 0; ox < ow; ++ox) row[ox] = bias[ch];
                    for (int ky = 0; ky < kKernel; ++ky) {
                        const int iy = oy * stride_h_ - pad_ + ky;
                        // Rows in the padding count as zero and add nothing. With pad 2, output
                        // row 0 skips ky 0 and 1, which would read input rows -2 and -1.
                        if (iy < 0 || iy >= ih) continue;
                        const float* __restrict line = src + size_t(iy) * iw;
                        for (int kx = 0; kx < kKernel; ++kx) {
                            const float k = w[ky * kKernel + kx];
                            // Output column ox reads input column ox - pad + kx.
                            const int shift = kx - pad_;
                            // Clips the columns once per weight so that the inner loop needs no
                            // bounds test. With pad 2, kx 0 has shift -2 and starts at column 2,
                            // and kx 4 has shift 2 and stops at iw - 2.
                            const int from = std::max(0, -shift);
                            const int to = std::min(ow, iw - shift);
                            for (int ox = from; ox < to; ++ox) row[ox] += k * line[ox + shift];
                        }
                    }
                }
            }
        }
    }

private:
    int stride_h_ = 1;
    int pad_ = 2;
};

// Works on each element alone, so the input may have any number of dimensions.
class HardSwishLayer : public cv::dnn::Layer {
public:
    explicit HardSwishLayer(const cv::dnn::LayerParams& params) : Layer(params) {
        scale_ = params.get<float>("scale", 1.0f);
        shift_ = params.get<float>("shift", 0.0f);
    }

    static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params) {
        return cv::Ptr<cv::dnn::Layer>(new HardSwishLayer(params));
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int,
                         std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>&) const override {
        outputs = {inputs[0]};
        // Asks for separate input and output buffers, which the __restrict pointers in forward
        // rely on.
        return false;
    }

    void forward(cv::InputArrayOfArrays inputs_arr, cv::OutputArrayOfArrays outputs_arr,
                 cv::OutputArrayOfArrays) override {
        std::vector<cv::Mat> inputs, outputs;
        inputs_arr.getMatVector(inputs);
        outputs_arr.getMatVector(outputs);
        const float* __restrict in = inputs[0].ptr<float>();
        float* __restrict out = outputs[0].ptr<float>();
        const size_t n = inputs[0].total();
        const float k = scale_ / 6.0f;
        for (size_t i = 0; i < n; ++i) {
            const float x = in[i];
            // With scale 1 and shift 0, x = -4 gives 0, x = 1 gives 1 * 4 / 6 = 0.67, and x = 5
            // gives 5 * 6 / 6 = 5.
            out[i] = k * x * std::min(std::max(x + 3.0f, 0.0f), 6.0f) + shift_;
        }
    }

private:
    float scale_ = 1.0f;
    float shift_ = 0.0f;
};

}  // namespace

void register_fast_layers() {
    static std::once_flag once;
    // Threads creating engines at the same time wait here until both types are registered, so none
    // of them loads a model too early.
    std::call_once(once, [] {
        cv::dnn::LayerFactory::registerLayer("LxDepthwise", DepthwiseLayer::create);
        cv::dnn::LayerFactory::registerLayer("LxHardSwish", HardSwishLayer::create);
    });
}

}  // namespace lx::ppocr
