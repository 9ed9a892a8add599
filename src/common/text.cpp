#include "common/text.h"

namespace lx {

bool is_space(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// None of the white space characters lies outside the BMP, so one UTF-16 unit is enough.
static bool unit_is_space(QChar c) {
    return is_space(c.unicode());
}

QString lstrip_ws(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && unit_is_space(s[b])) ++b;
    return s.mid(b);
}

QString rstrip_ws(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && unit_is_space(s[e - 1])) --e;
    return s.left(e);
}

QString trim_ws(const QString& s) {
    return lstrip_ws(rstrip_ws(s));
}

bool is_blank(const QString& s) {
    for (QChar c : s) {
        if (!unit_is_space(c)) return false;
    }
    return true;
}

static bool is_line_boundary(char16_t c) {
    switch (c) {
        case u'\n':
        case u'\r':
        case 0x0B:
        case 0x0C:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

QStringList split_lines(const QString& s) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (!is_line_boundary(c)) continue;
        lines.append(s.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(s.mid(start));
    return lines;
}

}  // namespace lx
