#pragma once

#include <QString>
#include <QStringList>

namespace lx {

// What a recognition running on a worker thread leaves for the batch's log ("PaddleOCR 识别失败
// （…），已改用 Tesseract 识别"); the route that waits for the pages takes the notes and logs
// them as [INFO] lines of its file. One batch runs at a time in a process.
void post_ocr_note(const QString& line);
QStringList take_ocr_notes();

}  // namespace lx
