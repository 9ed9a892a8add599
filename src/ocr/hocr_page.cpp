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

}  // namespace

OcrPage parse_hocr(const QByteArray& hocr) {
    OcrPage page;
    QXmlStreamReader xml(hocr);
    // The element depth at which the current line and word began, -1 outside them.
    int depth = 0, line_depth = -1, word_depth = -1;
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
                line_depth = depth;
            } else if (cls == QLatin1String("ocrx_word") && line_depth >= 0) {
                page.lines.last().words.append({QString(), bbox_of(props)});
                word_depth = depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == word_depth) word_depth = -1;
            if (depth == line_depth) line_depth = -1;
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
