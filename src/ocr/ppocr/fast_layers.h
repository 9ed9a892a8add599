#pragma once

namespace lx::ppocr {

// Registers with OpenCV's DNN module (once per process) the two ops
// scripts/ppocr/prepare_models.py writes into the recogniser where OpenCV 4.6 is slow on one
// thread:
//   LxDepthwise  a 5x5 depthwise convolution (about 1 GMAC/s in OpenCV, nearly half of the
//                recogniser's time): attributes stride_h (1 or 2) and pad (both sides, both
//                axes), inputs the data [N,C,H,W], the weights [C,1,5,5] and the bias [C]; the
//                width's stride is 1;
//   LxHardSwish  scale * x * clip(x + 3, 0, 6) / 6 + shift in one pass instead of six:
//                attributes scale and shift.
void register_fast_layers();

}  // namespace lx::ppocr
