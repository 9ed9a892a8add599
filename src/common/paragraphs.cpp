#include "common/paragraphs.h"

#include <utility>

#include "common/text.h"

namespace lx {

namespace {

char32_t first_code_point(QStringView s) {
    if (s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(s[0], s[1]);
    }
    return s[0].unicode();
}

char32_t last_code_point(QStringView s) {
    const qsizetype n = s.size();
    if (n >= 2 && s[n - 2].isHighSurrogate() && s[n - 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(s[n - 2], s[n - 1]);
    }
    return s[n - 1].unicode();
}

bool is_hyphen(QChar c) {
    return c == u'-' || c == u'\u2010' || c == u'\u00AD';
}

QStringView trimmed(QStringView s) {
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && is_space(s[start].unicode())) ++start;
    while (end > start && is_space(s[end - 1].unicode())) --end;
    return s.sliced(start, end - start);
}

}  // namespace

bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF)     // radicals, CJK punctuation, kana, unified ideographs
           || (c >= 0xAC00 && c <= 0xD7AF)  // Hangul syllables
           || (c >= 0xF900 && c <= 0xFAFF)  // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)  // compatibility forms (vertical punctuation)
           || (c >= 0xFF00 && c <= 0xFFEF)  // full-width and half-width forms
           || (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

void append_paragraph_line(QString& paragraph, QStringView line) {
    line = trimmed(line);
    if (line.isEmpty()) return;
    if (paragraph.isEmpty()) {
        paragraph = line.toString();
        return;
    }
    const qsizetype n = paragraph.size();
    if (n >= 2 && is_hyphen(paragraph[n - 1]) && paragraph[n - 2].isLetter() && line[0].isLower()) {
        paragraph.chop(1);  // a word broken at the line end: closed up again
        paragraph.append(line);
        return;
    }
    if (!is_cjk(last_code_point(paragraph)) && !is_cjk(first_code_point(line))) {
        paragraph.append(QLatin1Char(' '));
    }
    paragraph.append(line);
}

QList<Paragraph> paragraphs_of_text(const QString& text) {
    QList<Paragraph> out;
    QString current;
    qsizetype pos = 0;
    QStringView line;
    while (next_line(text, &pos, &line)) {
        if (is_blank(line)) {
            if (!current.isEmpty()) out.append({std::exchange(current, {})});
            continue;
        }
        append_paragraph_line(current, line);
    }
    if (!current.isEmpty()) out.append({current});
    return out;
}

bool is_page_number(QStringView text) {
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digit = true;
        } else if (!c.isSpace() && !QStringView(u"-\u2013\u2014/第页").contains(c)) {
            return false;
        }
    }
    return digit && text.size() <= 12;
}

QList<Paragraph> join_page_paragraphs(const QList<QList<Paragraph>>& pages) {
    QList<Paragraph> out;
    qsizetype open = -1;  // the paragraph the last page break cut, if any
    for (const QList<Paragraph>& page : pages) {
        qsizetype last = -1;  // the page's last paragraph, a closing page number aside
        for (qsizetype i = 0; i < page.size(); ++i) {
            const Paragraph& p = page[i];
            if (i == 0 && open >= 0 && p.may_continue && p.kind == ParagraphKind::Body &&
                out[open].room_left <= p.room_needed) {
                append_paragraph_line(out[open].text, p.text);
                out[open].runs_on = p.runs_on;
                out[open].room_left = p.room_left;
                last = open;
                continue;
            }
            out.append(p);
            if (i + 1 < page.size() || !is_page_number(p.text)) last = out.size() - 1;
        }
        open = last >= 0 && out[last].runs_on && out[last].kind == ParagraphKind::Body ? last : -1;
    }
    return out;
}

}  // namespace lx
