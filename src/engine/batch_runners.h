#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "common/stop_flag.h"
#include "engine/live_value.h"
#include "engine/message_queue.h"

namespace lx {

// What a document batch takes from the window when it starts.
struct DocBatchSettings {
    QString out_dir;   // trimmed
    QString target;    // "txt", "docx" or "pdf"
    QString lang_raw;  // as typed; normalised by the runner
    QString dpi_text;  // the DPI entry's text
    bool force_ocr = false;
    bool extract_imgs = false;
    QStringList items;  // a copy of the task list
};

struct ImageBatchSettings {
    QString out_dir;
    QString lang_raw;
    QStringList items;
};

// How a runner talks to the window: the queue, the stop flag, and the two values it reads
// after its loop (the open-folder option, and the progress shown when it was stopped).
struct BatchChannel {
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<StopFlag> stop_event;
    std::shared_ptr<LiveValue<bool>> open_folder_after;
    std::shared_ptr<LiveValue<double>> progress;
};

// The DPI entry as a whole number: the number's whole part, 200 for 0 or an empty entry;
// nothing when the text is not a number.
std::optional<int> parse_dpi(const QString& text);

// The two lines a batch's log starts with: a rule of 50 "=", then what runs where
// (the folder made absolute).
QStringList document_batch_header(const QString& target_format, const QString& out_dir);
QStringList image_batch_header(const QString& out_dir);

// Bodies of the worker thread. Each posts exactly one "done" message, as its last.
void run_conversion(const DocBatchSettings& settings, const BatchChannel& channel);
void run_image_ocr(const ImageBatchSettings& settings, const BatchChannel& channel);

}  // namespace lx
