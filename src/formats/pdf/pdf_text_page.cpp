#include "formats/pdf/pdf_text_page.h"

#include <QChar>

#include "common/text.h"

namespace lx {

namespace {

char32_t code_point_at(QStringView s, qsizetype i, int* len) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *len = 2;
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    }
    *len = 1;
    return s[i].unicode();
}

// The start of the character before position i.
qsizetype previous_start(QStringView s, qsizetype i) {
    if (i >= 2 && s[i - 1].isLowSurrogate() && s[i - 2].isHighSurrogate()) return i - 2;
    return i - 1;
}

// Characters a line may break before or after, like the ideographs: CJK scripts and their
// punctuation, full-width forms, Hangul.
bool is_wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFF) || c == 0x2014 ||
           c == 0x2026 || c == 0x201C || c == 0x201D || c == 0x2018 || c == 0x2019;
}

// May the line break between the character ending at i and the one starting there?
bool break_allowed_before(QStringView s, qsizetype i) {
    int len = 0;
    const char32_t after = code_point_at(s, i, &len);
    const char32_t before = code_point_at(s, previous_start(s, i), &len);
    if (is_space(before) || before == u'\t') return !is_space(after);
    if (is_space(after)) return false;  // the space goes with this line
    return is_wide(before) || is_wide(after);
}

}  // namespace

bool is_line_start_forbidden(char32_t c) {
    static constexpr char16_t kClosing[] =
        u"。，、；：？！）」』》〕】〉”’…‥・．％‰℃"
        u",.;:?!)]}%";
    for (char16_t k : kClosing) {
        if (k != 0 && c == k) return true;
    }
    return false;
}

bool is_line_end_forbidden(char32_t c) {
    static constexpr char16_t kOpening[] = u"（「『《〔【〈“‘([{";
    for (char16_t k : kOpening) {
        if (k != 0 && c == k) return true;
    }
    return false;
}

qsizetype next_line_break(QStringView s, qsizetype start,
                          const std::function<double(char32_t c, double x)>& advance,
                          double max_width) {
    const qsizetype n = s.size();
    double x = 0;
    qsizetype i = start;
    while (i < n) {
        int len = 0;
        const char32_t c = code_point_at(s, i, &len);
        const double next = advance(c, x);
        // A space never makes the line overflow: it stays at its end, drawn or not.
        if (next > max_width && i > start && !is_space(c)) break;
        x = next;
        i += len;
    }
    if (i >= n) return n;
    // The last place at or before the overflow where the line may break: closing punctuation
    // does not begin the next line and opening punctuation does not end this one, so in a
    // Chinese line the break moves back by one character.
    for (qsizetype b = i; b > start; b = previous_start(s, b)) {
        int len = 0;
        if (!break_allowed_before(s, b) || is_line_start_forbidden(code_point_at(s, b, &len)) ||
            is_line_end_forbidden(code_point_at(s, previous_start(s, b), &len))) {
            continue;
        }
        return b;
    }
    return i;  // nowhere to break: where the width is reached
}

}  // namespace lx
