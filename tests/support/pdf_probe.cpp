#include "support/pdf_probe.h"

#include <QRegularExpression>
#include <QStringList>

#include "common/text.h"
#include "support/test_support.h"

namespace lx::test {

QString pdf_text(const QString& pdf) {
    return QString::fromUtf8(run_tool("pdftotext", {"-enc", "UTF-8", pdf, "-"}));
}

QList<PdfWord> pdf_words(const QString& pdf) {
    const QString html =
        QString::fromUtf8(run_tool("pdftotext", {"-enc", "UTF-8", "-bbox", pdf, "-"}));
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            ++page;
            continue;
        }
        PdfWord w;
        w.page = page;
        w.x_min = m.captured(1).toDouble();
        w.y_min = m.captured(2).toDouble();
        w.x_max = m.captured(3).toDouble();
        w.y_max = m.captured(4).toDouble();
        w.text = m.captured(5)
                     .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                     .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                     .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                     .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append(w);
    }
    return words;
}

static QString info_field(const QString& pdf, const QString& field) {
    int code = -1;
    const QString out = QString::fromUtf8(run_tool("pdfinfo", {pdf}, &code));
    if (code != 0) return {};
    for (const QString& line : out.split(u'\n')) {
        if (line.startsWith(field + u':')) return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

int pdf_page_count(const QString& pdf) {
    bool ok = false;
    const int n = info_field(pdf, QStringLiteral("Pages")).toInt(&ok);
    return ok ? n : -1;
}

QString pdf_page_size(const QString& pdf) {
    return info_field(pdf, QStringLiteral("Page size"));
}

QList<PdfFont> pdf_fonts(const QString& pdf) {
    // name, type (may hold spaces), encoding, emb, sub, uni, object, ID: read from the right.
    const QStringList lines = QString::fromUtf8(run_tool("pdffonts", {pdf})).split(u'\n');
    QList<PdfFont> fonts;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 8) continue;
        PdfFont font;
        font.name = f.first();
        font.type = f.mid(1, f.size() - 7).join(u' ');
        font.embedded = f[f.size() - 5] == QStringLiteral("yes");
        font.subset = f[f.size() - 4] == QStringLiteral("yes");
        fonts.append(font);
    }
    return fonts;
}

QString without_space(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (!is_space(c.unicode())) out += c;
    }
    return out;
}

QString ocr_line_text(const OcrLine& line) {
    QString text;
    QString previous;
    for (const OcrWord& w : line.words) {
        const QString word = w.text.trimmed();
        if (word.isEmpty()) continue;
        if (!previous.isEmpty() && !joined_without_space(previous, word)) text += ' ';
        text += word;
        previous = word;
    }
    return text;
}

}  // namespace lx::test
