#include "formats/office/office_session_input.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cctype>
#include <optional>

namespace lx {

namespace {

// A value that leaves the file for nothing on this machine: a web address, a mail address, data
// inside the value itself, or a place in the same page. Anything else (file:, a path, a
// relative name, a scheme of LibreOffice's own) could read a local file.
bool is_outside_reference(QString value) {
    value = value.trimmed().toLower();
    if (value.isEmpty()) return true;
    for (const char* prefix : {"http://", "https://", "mailto:", "data:", "#", "tel:"}) {
        if (value.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

QString unquoted(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')) {
        return value.mid(1, value.size() - 2);
    }
    return value;
}

// Empties, in `text`, every match of `pattern` whose capture `group` (a value, maybe quoted)
// is a local reference. One pass: the text is rebuilt piece by piece.
int empty_local_values(QString& text, const QRegularExpression& pattern, int group) {
    int removed = 0;
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (is_outside_reference(unquoted(m.captured(group)))) continue;
        if (removed == 0) out.reserve(text.size());
        out += QStringView(text).mid(copied, m.capturedStart(group) - copied);
        out += QLatin1String("\"\"");
        copied = m.capturedEnd(group);
        ++removed;
    }
    if (removed > 0) {
        out += QStringView(text).mid(copied);
        text = std::move(out);
    }
    return removed;
}

const QRegularExpression& attribute_pattern() {
    static const QRegularExpression re(
        QStringLiteral("(?<![\\w-])(?:src|href|background|lowsrc|dynsrc|poster|data|codebase|"
                       "longdesc|usemap|action|formaction|cite|srcset|archive|classid|icon|"
                       "manifest|profile)\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>\"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& css_url_pattern() {
    static const QRegularExpression re(
        QStringLiteral("url\\(\\s*(\"[^\"]*\"|'[^']*'|[^)\\s]*)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& css_import_pattern() {
    static const QRegularExpression re(QStringLiteral("@import\\s+(\"[^\"]*\"|'[^']*')"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The end of the tag that starts at `at` ('<'): the '>' outside quotes, or the text's end.
qsizetype tag_end(const QString& text, qsizetype at) {
    QChar quote;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return text.size();
}

QString tag_name(const QString& tag) {
    qsizetype i = 1;
    while (i < tag.size() && tag[i].isSpace()) ++i;
    const qsizetype start = i;
    while (i < tag.size() && (tag[i].isLetterOrNumber() || tag[i] == u':')) ++i;
    return tag.mid(start, i - start).toLower();
}

// The markup in `text`: each tag's attributes and inline style, style blocks' CSS; comments
// and scripts are passed over. One pass: the text is rebuilt piece by piece.
int strip_markup(QString& text) {
    int removed = 0;
    QString out;
    out.reserve(text.size());
    const QStringView all(text);
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'<', at);
        if (open < 0) break;
        out += all.mid(at, open - at);
        at = open;
        if (all.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), at + 4);
            const qsizetype stop = end < 0 ? text.size() : end + 3;
            out += all.mid(at, stop - at);
            at = stop;
            continue;
        }
        const qsizetype end = tag_end(text, at);
        QString tag = text.mid(at, end - at);
        removed += empty_local_values(tag, attribute_pattern(), 1);
        removed += empty_local_values(tag, css_url_pattern(), 1);
        out += tag;
        at = end;
        const QString name = tag_name(tag);
        if (name != QLatin1String("style") && name != QLatin1String("script")) continue;
        // The block's content, up to its closing tag.
        qsizetype close = text.indexOf(QStringLiteral("</") + name, at, Qt::CaseInsensitive);
        if (close < 0) close = text.size();
        QString block = text.mid(at, close - at);
        if (name == QLatin1String("style")) {
            removed += empty_local_values(block, css_url_pattern(), 1);
            removed += empty_local_values(block, css_import_pattern(), 1);
        }
        out += block;
        at = close;
    }
    out += all.mid(at);
    if (removed > 0) text = std::move(out);
    return removed;
}

}  // namespace

int strip_local_references_html(QByteArray& bytes) {
    // UTF-16 is worked on as text and written back as it was; any other encoding this program
    // meets keeps ASCII as ASCII, so its bytes are worked on one to one, as Latin-1.
    std::optional<QStringConverter::Encoding> utf16;
    qsizetype bom = 0;
    if (bytes.startsWith("\xFF\xFE") || (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == 0)) {
        utf16 = QStringConverter::Utf16LE;
        bom = bytes.startsWith("\xFF\xFE") ? 2 : 0;
    } else if (bytes.startsWith("\xFE\xFF") ||
               (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == '<')) {
        utf16 = QStringConverter::Utf16BE;
        bom = bytes.startsWith("\xFE\xFF") ? 2 : 0;
    }
    QString text;
    if (utf16) {
        QStringDecoder decode(*utf16);
        text = decode(bytes.mid(bom));
    } else {
        text = QString::fromLatin1(bytes);
    }
    const int removed = strip_markup(text);
    if (removed == 0) return 0;
    if (utf16) {
        QStringEncoder encode(*utf16);
        bytes = bytes.left(bom) + QByteArray(encode(text));
    } else {
        bytes = text.toLatin1();
    }
    return removed;
}

int strip_local_references_rtf(QByteArray& bytes) {
    static const QList<QByteArray> reading{"INCLUDEPICTURE", "INCLUDETEXT", "INCLUDE", "IMPORT",
                                           "LINK",           "DDE",         "DDEAUTO"};
    int removed = 0;
    qsizetype at = 0;
    while ((at = bytes.indexOf("\\fldinst", at)) >= 0) {
        qsizetype i = at + 8;
        // Past white space, groups and control words to the field's name.
        while (i < bytes.size()) {
            const char c = bytes[i];
            if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '{' || c == '}') {
                ++i;
            } else if (c == '\\' && i + 1 < bytes.size() && bytes[i + 1] == '*') {
                i += 2;
            } else if (c == '\\' && i + 1 < bytes.size() && std::isalpha(uchar(bytes[i + 1]))) {
                ++i;
                while (i < bytes.size() && std::isalpha(uchar(bytes[i]))) ++i;
                if (i < bytes.size() && bytes[i] == '-') ++i;
                while (i < bytes.size() && std::isdigit(uchar(bytes[i]))) ++i;
            } else {
                break;
            }
        }
        qsizetype end = i;
        while (end < bytes.size() && std::isalpha(uchar(bytes[end]))) ++end;
        if (reading.contains(bytes.mid(i, end - i).toUpper())) {
            bytes[i] = 'X';
            ++removed;
        }
        at = std::max(end, at + 8);
    }
    return removed;
}

}  // namespace lx
