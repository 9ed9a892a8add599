#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "common/stop_flag.h"
#include "formats/pdf/ocr_text_layer.h"

namespace lx::ppocr {

// The prepared model files a folder must hold (scripts/ppocr/prepare_models.py).
QStringList model_file_names();
// Whether `dir` holds every one of them.
bool models_complete(const QString& dir);

// What one page read: its lines in reading order, each with its words and boxes in the
// image's pixels (for the text layer), and the page's text, lines joined by LF and paragraphs
// and blocks by a blank line.
struct PageReading {
    OcrPage page;
    QString text;
};

// PaddleOCR's PP-OCRv4 (DB text detection, the direction classifier, SVTR-LCNet recognition
// with CTC over its 6,623-character dictionary and the space) run by OpenCV's DNN module, with
// our own reading order. One engine is used by one thread at a time.
class Engine {
public:
    // Loads the models of `dir`. Throws lx::Error when they cannot be read.
    explicit Engine(const QString& dir);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Reads a page (8-bit BGR). A page lying on its side or upside down is read upright; the
    // boxes stay those of the image as given. A set `cancel` ends the reading between steps
    // with ocr_cancelled_message().
    PageReading read(const cv::Mat& bgr, const StopFlag* cancel = nullptr);

    // The parts, for the tests that check them against ONNX Runtime.
    // The detector's probability map for a blob already resized and normalised.
    cv::Mat detector_map(const cv::Mat& blob);
    // The recogniser's CTC probabilities [N, 6625, 1, T] for a blob [N, 3, 48, W].
    cv::Mat recogniser_probs(const cv::Mat& blob);
    // The classifier's [N, 2] for a blob [N, 3, 48, 192].
    cv::Mat classifier_probs(const cv::Mat& blob);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Engines kept for the process, loaded once: a worker takes one for a page and gives it back,
// so that N pages read at once use N engines and no page waits for a load but the first.
class EngineLease {
public:
    // Throws lx::Error when the models cannot be loaded.
    explicit EngineLease(const QString& dir);
    ~EngineLease();
    EngineLease(const EngineLease&) = delete;
    EngineLease& operator=(const EngineLease&) = delete;
    Engine& operator*() const { return *engine_; }
    Engine* operator->() const { return engine_.get(); }

private:
    QString dir_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace lx::ppocr
