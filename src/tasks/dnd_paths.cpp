#include "tasks/dnd_paths.h"

#include "common/text.h"

namespace lx {

namespace {

// The separators of a Tcl list: ASCII white space only.
bool is_list_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

int hex_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

void append_code_point(QString* out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    out->append(QString::fromUcs4(&cp, 1));
}

// Reads the backslash sequence that starts at s[i] (a backslash), as Tcl substitutes it.
// Returns the number of UTF-16 units it spans; appends its value to out when out is given.
qsizetype backslash_sequence(const QString& s, qsizetype i, QString* out) {
    const qsizetype n = s.size();
    if (i + 1 >= n) {  // a lone backslash at the very end stands for itself
        if (out) out->append(u'\\');
        return 1;
    }
    const char16_t c = s[i + 1].unicode();
    auto emit = [out](char32_t cp) {
        if (out) append_code_point(out, cp);
    };
    switch (c) {
        case u'a':
            emit(0x07);
            return 2;
        case u'b':
            emit(0x08);
            return 2;
        case u'f':
            emit(0x0C);
            return 2;
        case u'n':
            emit(0x0A);
            return 2;
        case u'r':
            emit(0x0D);
            return 2;
        case u't':
            emit(0x09);
            return 2;
        case u'v':
            emit(0x0B);
            return 2;
        case u'x':
        case u'u':
        case u'U': {
            const int max_digits = c == u'x' ? 2 : c == u'u' ? 4 : 8;
            char32_t value = 0;
            int digits = 0;
            qsizetype j = i + 2;
            while (digits < max_digits && j < n) {
                const int d = hex_value(s[j].unicode());
                if (d < 0 || value * 16 + d > 0x10FFFF) break;
                value = value * 16 + d;
                ++digits;
                ++j;
            }
            if (digits == 0) {  // "\x" without digits is just "x"
                emit(c);
                return 2;
            }
            emit(value);
            return j - i;
        }
        case u'\n': {  // backslash-newline and the blanks after it become one space
            qsizetype j = i + 2;
            while (j < n && (s[j] == u' ' || s[j] == u'\t')) ++j;
            emit(u' ');
            return j - i;
        }
        default:
            break;
    }
    if (c >= u'0' && c <= u'7') {
        char32_t value = 0;
        qsizetype j = i + 1;
        while (j < n && j < i + 4 && s[j] >= u'0' && s[j] <= u'7') {
            value = value * 8 + (s[j].unicode() - u'0');
            ++j;
        }
        emit(value & 0xFF);
        return j - i;
    }
    // Any other character stands for itself; keep a surrogate pair whole.
    qsizetype len = 2;
    if (QChar::isHighSurrogate(c) && i + 2 < n && s[i + 2].isLowSurrogate()) len = 3;
    if (out) out->append(s.mid(i + 1, len - 1));
    return len;
}

// One pass of the forgiving reader: braces group (without nesting), and only an ASCII space
// outside braces separates items.
QStringList fallback_brace_split(const QString& data) {
    QStringList out;
    QString current;
    bool in_braces = false;
    auto emit_trimmed = [&out](const QString& item) {
        const QString t = trim_ws(item);
        if (!t.isEmpty()) out.append(t);
    };
    for (QChar ch : data) {
        if (ch == u'{') {
            in_braces = true;
            current.clear();
        } else if (ch == u'}') {
            in_braces = false;
            emit_trimmed(current);
            current.clear();
        } else if (ch == u' ' && !in_braces) {
            if (!trim_ws(current).isEmpty()) {
                emit_trimmed(current);
                current.clear();
            }
        } else {
            current.append(ch);
        }
    }
    emit_trimmed(current);
    return out;
}

}  // namespace

bool split_tcl_list(const QString& data, QStringList* items) {
    items->clear();
    const qsizetype n = data.size();
    qsizetype p = 0;
    while (true) {
        while (p < n && is_list_space(data[p].unicode())) ++p;
        if (p >= n) return true;

        QString element;
        const char16_t first = data[p].unicode();
        if (first == u'{') {
            // Braced: taken literally; braces nest, and a backslash hides the next brace.
            int depth = 1;
            const qsizetype start = ++p;
            while (true) {
                if (p >= n) return false;  // unmatched open brace
                const char16_t c = data[p].unicode();
                if (c == u'\\') {
                    p += backslash_sequence(data, p, nullptr);
                    continue;
                }
                if (c == u'{') {
                    ++depth;
                } else if (c == u'}' && --depth == 0) {
                    element = data.mid(start, p - start);
                    ++p;
                    if (p < n && !is_list_space(data[p].unicode())) return false;
                    break;
                }
                ++p;
            }
        } else if (first == u'"') {
            // Quoted: white space and braces are ordinary, backslashes are substituted.
            ++p;
            while (true) {
                if (p >= n) return false;  // unmatched open quote
                const char16_t c = data[p].unicode();
                if (c == u'\\') {
                    p += backslash_sequence(data, p, &element);
                    continue;
                }
                if (c == u'"') {
                    ++p;
                    if (p < n && !is_list_space(data[p].unicode())) return false;
                    break;
                }
                element.append(data[p]);
                ++p;
            }
        } else {
            // Bare word up to the next white space; braces and quotes inside it are ordinary.
            while (p < n && !is_list_space(data[p].unicode())) {
                if (data[p] == u'\\') {
                    p += backslash_sequence(data, p, &element);
                } else {
                    element.append(data[p]);
                    ++p;
                }
            }
        }
        items->append(element);
    }
}

QStringList clean_dnd_items(const QStringList& items) {
    QStringList out;
    for (const QString& item : items) {
        if (is_blank(item)) continue;
        const QString t = trim_ws(item);
        qsizetype b = 0;
        qsizetype e = t.size();
        while (b < e && t[b] == u'"') ++b;
        while (e > b && t[e - 1] == u'"') --e;
        out.append(t.mid(b, e - b));
    }
    return out;
}

QStringList parse_dnd_paths(const QString& data) {
    if (data.isEmpty()) return {};
    QStringList items;
    if (split_tcl_list(data, &items) && !items.isEmpty()) return clean_dnd_items(items);
    return clean_dnd_items(fallback_brace_split(data));
}

QStringList paths_from_urls(const QList<QUrl>& urls) {
    QStringList local;
    for (QUrl url : urls) {
        if (!url.isLocalFile()) continue;
        // "file://localhost/x" names the local /x, not a share on a host called localhost.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
            url.setHost(QString());
        }
        local.append(url.toLocalFile());
    }
    return clean_dnd_items(local);
}

QStringList paths_from_dropped_text(const QString& text) {
    QList<QUrl> urls;
    bool all_uris = true;
    for (const QString& raw : split_lines(text)) {
        const QString line = trim_ws(raw);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QUrl url(line, QUrl::TolerantMode);
        if (!url.isValid() || !url.isLocalFile()) {
            all_uris = false;
            break;
        }
        urls.append(url);
    }
    if (all_uris && !urls.isEmpty()) return paths_from_urls(urls);
    return parse_dnd_paths(text);
}

}  // namespace lx
