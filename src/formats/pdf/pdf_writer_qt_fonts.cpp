#include "formats/pdf/pdf_writer_qt_fonts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QMutex>
#include <QRawFont>
#include <algorithm>

#include "common/text.h"
#include "formats/pdf/pdf_text_measure.h"

namespace lx {

namespace {

// Application fonts are process-wide in Qt; each file is added once and its family kept.
QString font_family_of(const QString& file) {
    static QMutex mutex;
    static QHash<QString, QString> families;
    QMutexLocker lock(&mutex);
    auto it = families.constFind(file);
    if (it != families.constEnd()) return *it;
    QString family;
    const int id = QFontDatabase::addApplicationFont(file);
    if (id >= 0) {
        // A collection names one family per region; the simplified Chinese one draws the
        // shared characters as Chinese readers expect them
        const QStringList all = QFontDatabase::applicationFontFamilies(id);
        family = all.value(0);
        // (the proportional one: Noto's collection also holds a monospaced family).
        for (const QString& f : all) {
            if (f.endsWith(QLatin1String(" SC")) && !f.contains(QLatin1String("Mono"))) {
                family = f;
                break;
            }
        }
    }
    families.insert(file, family);
    return family;
}

// Characters that draw nothing of their own: they go with the font of what precedes them
// and never count as missing.
bool follows_neighbour(char32_t c) {
    if (c == u'\t' || is_space(c) || is_invisible_format(c)) return true;
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

QString face_key(const QRawFont& raw) {
    return raw.familyName() + u'\n' + raw.styleName();
}

}  // namespace

PdfFontChain::PdfFontChain(const QStringList& files, double points, QPaintDevice* device) {
    QStringList families;
    for (const QString& file : files) {
        if (!QFileInfo::exists(file)) continue;
        const QString family = font_family_of(file);
        if (family.isEmpty() || families.contains(family)) continue;
        QFont font(QFont(family), device);
        font.setPointSizeF(points);
        font.setStyleStrategy(QFont::NoFontMerging);
        if (QFontInfo(font).family() != family) continue;
        families.append(family);
        fonts_.push_back(font);
        metrics_.emplace_back(font, device);
        astral_.emplace_back();
    }
    if (fonts_.empty()) {
        latin_font_ = QFont(QStringLiteral("Arial"));
        latin_font_.setPointSizeF(points);
    }
}

int PdfFontChain::font_for(char32_t c) {
    if (const auto it = font_of_.constFind(c); it != font_of_.constEnd()) return *it;
    int found = -1;
    for (size_t i = 0; i < metrics_.size() && found < 0; ++i) {
        if (metrics_[i].inFontUcs4(c)) found = int(i);
    }
    font_of_.insert(c, found);
    return found;
}

double PdfFontChain::advance(char32_t c) {
    if (const auto it = advance_of_.constFind(c); it != advance_of_.constEnd()) return *it;
    double width = 0;
    const auto cat = QChar::category(c);
    const bool zero =
        is_invisible_format(c) || cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing;
    if (!zero) {
        const QString s = QString::fromUcs4(&c, 1);
        if (fonts_.empty()) {
            width = QFontMetricsF(latin_font_).horizontalAdvance(s);
        } else {
            const int font = is_space(c) ? 0 : std::max(0, font_for(c));
            width = metrics_[size_t(font)].horizontalAdvance(s);
        }
    }
    advance_of_.insert(c, width);
    return width;
}

QString PdfFontChain::drawable_line(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (char32_t c : line.toUcs4()) {
        if (is_undrawn_control(c)) continue;
        const int font = fonts_.empty() || follows_neighbour(c) ? -1 : font_for(c);
        const bool missing = !follows_neighbour(c) && (fonts_.empty() ? c > 0xFF : font < 0);
        if (missing) ++undrawable_;
        if (font >= 0 && c > 0xFFFF) astral_[size_t(font)].insert(c);
        if (fonts_.empty() && c > 0xFF) continue;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString PdfFontChain::without_undrawable(const QString& line) {
    QString out;
    for (char32_t c : line.toUcs4()) {
        if (fonts_.empty() || follows_neighbour(c) || font_for(c) >= 0) {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QList<QTextLayout::FormatRange> PdfFontChain::font_runs(QStringView s) {
    QList<QTextLayout::FormatRange> runs;
    int current = 0;
    qsizetype run_start = 0;
    auto close_run = [&](qsizetype end) {
        if (current > 0 && end > run_start) {
            QTextLayout::FormatRange range;
            range.start = int(run_start);
            range.length = int(end - run_start);
            range.format.setFont(fonts_[size_t(current)]);
            runs.append(range);
        }
    };
    for (qsizetype i = 0; i < s.size();) {
        char32_t c = s[i].unicode();
        qsizetype len = 1;
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            len = 2;
        }
        if (!follows_neighbour(c)) {
            const int font = std::max(0, font_for(c));
            if (font != current) {
                close_run(i);
                current = font;
                run_start = i;
            }
        }
        i += len;
    }
    close_run(s.size());
    return runs;
}

void PdfFontChain::note_drawn(const QGlyphRun& run) {
    const QString key = face_key(run.rawFont());
    auto face = std::find_if(faces_.begin(), faces_.end(),
                             [&](const FaceRecord& f) { return f.key == key; });
    if (face == faces_.end()) {
        faces_.push_back({key, {0}, {0}});
        face = faces_.end() - 1;
    }
    for (quint32 g : run.glyphIndexes()) {
        if (face->seen.contains(g)) continue;
        face->seen.insert(g);
        face->glyphs.append(g);
    }
}

QList<DrawnFace> PdfFontChain::drawn_faces() const {
    QList<DrawnFace> out;
    bool any = false;
    for (const FaceRecord& f : faces_) {
        DrawnFace face{f.glyphs, {}};
        for (size_t i = 0; i < fonts_.size(); ++i) {
            const QRawFont raw = QRawFont::fromFont(fonts_[i]);
            if (face_key(raw) != f.key) continue;
            for (char32_t c : astral_[i]) {
                const QList<quint32> g = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
                if (g.size() == 1 && g[0] != 0) face.astral.insert(g[0], c);
            }
        }
        any = any || !face.astral.isEmpty();
        out.append(face);
    }
    return any ? out : QList<DrawnFace>();
}

}  // namespace lx
