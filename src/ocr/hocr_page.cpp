#include "ocr/hocr_page.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>

#include "common/errors.h"

namespace lx {

namespace {

// The properties of an hOCR title ("bbox 1 2 3 4; baseline 0.01 -5; textangle 90"), by name.
QHash<QString, QList<double>> properties(const QString& title) {
    QHash<QString, QList<double>> out;
    for (const QString& part : title.split(QLatin1Char(';'))) {
        const QStringList items = part.simplified().split(QLatin1Char(' '));
        if (items.isEmpty() || items.first().isEmpty()) continue;
        QList<double> values;
        for (qsizetype i = 1; i < items.size(); ++i) {
            bool ok = false;
            const double v = items[i].toDouble(&ok);
            if (ok) values.append(v);
        }
        out.insert(items.first(), values);
    }
    return out;
}

QRectF bbox_of(const QHash<QString, QList<double>>& props) {
    const QList<double> b = props.value(QStringLiteral("bbox"));
    if (b.size() < 4) return {};
    return QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3])).normalized();
}

bool is_line_class(const QString& cls) {
    return cls == QLatin1String("ocr_line") || cls == QLatin1String("ocr_header") ||
           cls == QLatin1String("ocr_caption") || cls == QLatin1String("ocr_textfloat");
}

OcrLine line_of(const QHash<QString, QList<double>>& props) {
    OcrLine line;
    line.box = bbox_of(props);
    const QList<double> angle = props.value(QStringLiteral("textangle"));
    if (!angle.isEmpty()) line.angle = ((qRound(angle.first() / 90.0) * 90) % 360 + 360) % 360;
    const QList<double> baseline = props.value(QStringLiteral("baseline"));
    const QList<double> descenders = props.value(QStringLiteral("x_descenders"));
    if (line.angle == 0 && baseline.size() >= 2) {
        // The baseline's height above the box's bottom in the middle of the line.
        line.descent = std::max(0.0, -(baseline[1] + baseline[0] * line.box.width() / 2));
    } else if (!descenders.isEmpty()) {
        line.descent = std::max(0.0, descenders.first());
    }
    return line;
}

// Whether a line Tesseract gave no text angle runs down or up the page: a picture turned a
// quarter without saying so is read as vertical lines, a box far taller than wide whose words
// stand one above the other. 270 when it runs down, 90 up, 0 when it is not vertical.
int vertical_angle(const OcrLine& line) {
    if (line.angle != 0 || line.box.height() < 2 * line.box.width()) return 0;
    QList<const OcrWord*> words;
    qsizetype letters = 0;
    for (const OcrWord& w : line.words) {
        if (w.text.trimmed().isEmpty()) continue;
        words.append(&w);
        letters += w.text.trimmed().size();
    }
    if (words.isEmpty() || letters < 2) return 0;
    if (words.size() == 1) {
        // One word: a word of several letters that is tall and narrow lies turned; which way
        // is not told, and a clockwise quarter is the usual turn of a photographed page.
        return words.first()->box.height() >= 2 * words.first()->box.width() ? 270 : 0;
    }
    int down = 0, up = 0;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QRectF& a = words[i - 1]->box;
        const QRectF& b = words[i]->box;
        if (b.top() >= a.center().y()) ++down;
        if (b.bottom() <= a.center().y()) ++up;
    }
    if (down == words.size() - 1) return 270;
    if (up == words.size() - 1) return 90;
    return 0;
}

}  // namespace

OcrPage parse_hocr(const QByteArray& hocr) {
    OcrPage page;
    QXmlStreamReader xml(hocr);
    // The element depth at which the current line and word began, -1 outside them.
    int depth = 0, line_depth = -1, word_depth = -1;
    double line_descenders = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString cls = xml.attributes().value(QStringLiteral("class")).toString();
            if (cls.isEmpty()) continue;
            const auto props =
                properties(xml.attributes().value(QStringLiteral("title")).toString());
            if (cls == QLatin1String("ocr_page")) {
                page.size = bbox_of(props).size();
            } else if (is_line_class(cls)) {
                page.lines.append(line_of(props));
                const QList<double> descenders = props.value(QStringLiteral("x_descenders"));
                line_descenders = descenders.isEmpty() ? 0.0 : descenders.first();
                line_depth = depth;
            } else if (cls == QLatin1String("ocrx_word") && line_depth >= 0) {
                page.lines.last().words.append({QString(), bbox_of(props)});
                word_depth = depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == word_depth) word_depth = -1;
            if (depth == line_depth) {
                OcrLine& line = page.lines.last();
                if (const int angle = vertical_angle(line)) {
                    // Its descent is told by x_descenders, in the line's own frame.
                    line.angle = angle;
                    line.descent = std::max(0.0, line_descenders);
                }
                line_depth = -1;
            }
            --depth;
        } else if (token == QXmlStreamReader::Characters && word_depth >= 0) {
            page.lines.last().words.last().text += xml.text();
        }
    }
    if (xml.hasError()) {
        throw Error(QStringLiteral("无法读取 Tesseract 的 hOCR 输出：%1").arg(xml.errorString()));
    }
    return page;
}

}  // namespace lx
