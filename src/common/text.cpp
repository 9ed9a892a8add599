#include "common/text.h"

#include <algorithm>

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

bool is_blank(QStringView s) {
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

bool next_line(QStringView s, qsizetype* pos, QStringView* line) {
    const qsizetype n = s.size();
    const qsizetype start = *pos;
    if (start >= n) return false;
    qsizetype i = start;
    while (i < n && !is_line_boundary(s[i].unicode())) ++i;
    *line = s.sliced(start, i - start);
    if (i < n) {
        if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') ++i;
        ++i;
    }
    *pos = i;
    return true;
}

QString escape_controls(const QString& s) {
    auto needs_escape = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    };
    if (std::none_of(s.cbegin(), s.cend(), [&](QChar c) { return needs_escape(c.unicode()); })) {
        return s;
    }
    QString out;
    out.reserve(s.size() + 8);
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        if (!needs_escape(c)) {
            out += qc;
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (c <= 0xFF) {
            out += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

}  // namespace lx
