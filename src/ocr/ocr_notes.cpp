#include "ocr/ocr_notes.h"

#include <mutex>

namespace lx {

namespace {

std::mutex notes_mutex;
QStringList& notes() {
    static QStringList list;
    return list;
}

}  // namespace

void post_ocr_note(const QString& line) {
    const std::lock_guard<std::mutex> lock(notes_mutex);
    notes().append(line);
}

QStringList take_ocr_notes() {
    const std::lock_guard<std::mutex> lock(notes_mutex);
    QStringList out;
    out.swap(notes());
    return out;
}

}  // namespace lx
