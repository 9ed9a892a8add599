/*
 * Finds the installed models, scores a reading against its reference text and loads text files for
 * the PP-OCR tests.
 */
#include "ppocr/ppocr_test_tools.h"

#include <QFile>
#include <algorithm>
#include <vector>

#include "ocr/ocr_engine.h"

namespace lx::test {

std::optional<QString> ppocr_models_dir() {
    return detect_ppocr_models();
}

double char_accuracy(const QString& reference, const QString& read) {
    const auto strip = [](const QString& s) {
        // Code points, so a character outside the basic plane counts as one.
        std::vector<char32_t> out;
        for (const char32_t c : s.toUcs4()) {
            if (!QChar::isSpace(c)) out.push_back(c);
        }
        return out;
    };
    const std::vector<char32_t> a = strip(reference), b = strip(read);
    if (a.empty()) return b.empty() ? 1.0 : 0.0;
    // Edit distance with two rows: prev holds the distances for the first i - 1 reference
    // characters.
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
        }
        std::swap(prev, cur);
    }
    // Negative when the errors outnumber the reference: 5 edits against 2 characters give -1.5.
    return 1.0 - double(prev[b.size()]) / double(a.size());
}

QString read_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

}  // namespace lx::test
