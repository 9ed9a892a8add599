#include "formats/pdf_writer_qt.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "formats/pdf_text_measure.h"
#include "formats/pdf_writer_qt_unicode.h"

namespace lx {

namespace {

// Page geometry in millimetres: A4 portrait, 10 mm margins at the left, top and right; lines
// are not started closer than 15 mm to the bottom edge.
constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;
constexpr double kSideMarginMm = 10;
constexpr double kTopMarginMm = 10;
constexpr double kBottomMarginMm = 15;
constexpr double kLineHeightMm = 8;
constexpr double kBlankFeedMm = 4;
constexpr double kFontPoints = 12;
constexpr int kResolution = 1200;
constexpr qsizetype kPieceLength = 40;
// Characters laid out at once: many lines' worth, and small enough that a line of any length
// costs Qt's layout engine bounded memory.
constexpr qsizetype kLayoutSlice = 4096;

constexpr double dev(double mm) {
    return mm / 25.4 * kResolution;
}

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
        // shared characters as Chinese readers expect them.
        const QStringList all = QFontDatabase::applicationFontFamilies(id);
        family = all.value(0);
        for (const QString& f : all) {
            if (f.endsWith(QLatin1String(" SC"))) family = f;
        }
    }
    families.insert(file, family);
    return family;
}

class QtPdfPages {
public:
    QtPdfPages(QPdfWriter& writer, QPainter& painter, const QStringList& font_candidates)
        : writer_(writer), painter_(painter) {
        QStringList families;
        for (const QString& file : font_candidates) {
            if (!QFileInfo::exists(file)) continue;
            const QString family = font_family_of(file);
            if (family.isEmpty() || families.contains(family)) continue;
            // Each font draws only its own glyphs: what it lacks goes to the next in the chain,
            // never to a system font the count below knows nothing of.
            QFont font(QFont(family), &writer_);
            font.setPointSizeF(kFontPoints);
            font.setStyleStrategy(QFont::NoFontMerging);
            if (QFontInfo(font).family() != family) continue;
            families.append(family);
            fonts_.push_back(font);
            metrics_.emplace_back(font, &writer_);
            astral_.emplace_back();
        }
        if (fonts_.empty()) {
            latin_font_ = QFont(QStringLiteral("Arial"));
            latin_font_.setPointSizeF(kFontPoints);
        }
        painter_.setFont(main_font());
        tab_distance_ = tab_distance();
    }

    void write_text(const QString& text) {
        for (const QString& line : split_lines(text)) write_line(line);
    }

    qsizetype undrawable() const { return undrawable_; }

    // The fonts in the order they were first drawn, each with its glyphs in the order they
    // were first drawn and the characters outside the BMP among them, as the PDF's font
    // subsets number them; empty when no such character was drawn.
    QList<DrawnFace> drawn_faces() const {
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

private:
    const QFont& main_font() const { return fonts_.empty() ? latin_font_ : fonts_.front(); }

    // The tab stop distance to give Qt for stops every 4 em. Qt scales it by the device's
    // resolution over the screen's, which is not public: one tab laid out measures the factor.
    double tab_distance() const {
        constexpr double kProbe = 100;
        const double wanted = dev(kTabStopUnits / 1000.0 * kFontPoints * 25.4 / 72);
        QTextLayout probe(QStringLiteral("\tx"), main_font(), &writer_);
        QTextOption option;
        option.setTabStopDistance(kProbe);
        probe.setTextOption(option);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(dev(kPageWidthMm));
        probe.endLayout();
        const double first_stop = line.cursorToX(1);
        return first_stop > 0 ? kProbe * wanted / first_stop : wanted;
    }

    static QString face_key(const QRawFont& raw) {
        return raw.familyName() + u'\n' + raw.styleName();
    }

    // Qt's PDF writer numbers each font's glyphs in the order they are first drawn, after
    // .notdef; the same order is kept here.
    void note_glyphs(const QGlyphRun& run) {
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

    // The first font of the chain that has c, or -1.
    int font_for(char32_t c) {
        if (const auto it = font_of_.constFind(c); it != font_of_.constEnd()) return *it;
        int found = -1;
        for (size_t i = 0; i < metrics_.size() && found < 0; ++i) {
            if (metrics_[i].inFontUcs4(c)) found = int(i);
        }
        font_of_.insert(c, found);
        return found;
    }

    // Characters that draw nothing of their own: they go with the font of what precedes them
    // and never count as missing.
    static bool follows_neighbour(char32_t c) {
        if (c == u'\t' || is_space(c) || is_invisible_format(c)) return true;
        const auto cat = QChar::category(c);
        return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
               cat == QChar::Mark_Enclosing;
    }

    // The line as it is drawn: controls removed; without a font of the chain only Latin-1
    // is kept. Characters no font has are counted.
    QString drawn_line(const QString& line) {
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

    // Writes one line as a block, then falls back to the line without characters no font
    // has, then to 40-character pieces. Nothing here fails the document but running out of
    // memory.
    void write_line(const QString& line) {
        if (is_blank(line)) return feed();
        const QString drawn = drawn_line(line);
        if (is_blank(drawn)) return feed();
        try {
            write_block(drawn);
            return;
        } catch (const Error&) {
        }
        QString reduced;
        for (char32_t c : drawn.toUcs4()) {
            if (fonts_.empty() || follows_neighbour(c) || font_for(c) >= 0) {
                reduced += QString::fromUcs4(&c, 1);
            }
        }
        reduced = trim_ws(reduced);
        if (reduced.isEmpty()) return feed();
        try {
            write_block(reduced);
            return;
        } catch (const Error&) {
        }
        for (qsizetype i = 0; i < reduced.size(); i += kPieceLength) {
            const QString piece = reduced.mid(i, kPieceLength);
            if (is_blank(piece)) continue;
            try {
                write_block(piece);
            } catch (const Error&) {
            }
        }
    }

    // The runs of s drawn by a font after the first of the chain.
    QList<QTextLayout::FormatRange> font_runs(QStringView s) {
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

    void feed() { y_ += dev(kBlankFeedMm); }

    // One block from the left to the right margin, wrapped by Qt's line breaking (at word
    // boundaries, inside a word when it alone is too long), 8 mm per line, each line
    // centred in its 8 mm and moved to a new page when it would reach the bottom margin.
    // A long block is laid out a slice at a time: every line of a slice but its last is drawn,
    // and the next slice starts where that last line started, so the breaks are the same as
    // for the whole block while Qt never itemizes more than one slice.
    void write_block(const QString& s) {
        if (!painter_.isActive()) throw Error(QStringLiteral("PDF painter is not active"));
        qsizetype start = 0;
        while (start < s.size()) {
            qsizetype end = std::min(s.size(), start + kLayoutSlice);
            if (end < s.size() && s[end - 1].isHighSurrogate()) --end;
            const bool last_slice = end == s.size();
            start += write_slice(QStringView(s).sliced(start, end - start), last_slice);
        }
    }

    // Lays out and draws one slice; returns how many of its characters were drawn (all of
    // them for the last slice of a block).
    qsizetype write_slice(QStringView slice, bool last_slice) {
        QTextLayout layout(slice.toString(), main_font(), &writer_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(tab_distance_);
        layout.setTextOption(option);
        if (!fonts_.empty()) layout.setFormats(font_runs(slice));
        layout.beginLayout();
        const double width = dev(kPageWidthMm - 2 * kSideMarginMm);
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
        }
        layout.endLayout();
        if (layout.lineCount() == 0) throw Error(QStringLiteral("no line laid out"));

        int drawn = layout.lineCount();
        if (!last_slice && drawn > 1 && layout.lineAt(drawn - 1).textStart() > 0) --drawn;
        const double cell = dev(kLineHeightMm);
        for (int i = 0; i < drawn; ++i) {
            if (y_ + cell > dev(kPageHeightMm - kBottomMarginMm)) new_page();
            const QTextLine line = layout.lineAt(i);
            const double top = y_ + (cell - line.height()) / 2;
            // Glyph run by glyph run, as line.draw() would, noting the glyphs' order.
            const QPointF origin(dev(kSideMarginMm), top - line.y());
            for (const QGlyphRun& run : line.glyphRuns()) {
                painter_.drawGlyphRun(origin, run);
                note_glyphs(run);
            }
            y_ += cell;
        }
        return drawn == layout.lineCount() ? slice.size() : layout.lineAt(drawn).textStart();
    }

    void new_page() {
        if (!writer_.newPage()) throw Error(QStringLiteral("cannot start a new PDF page"));
        y_ = dev(kTopMarginMm);
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    std::vector<QFont> fonts_;            // the chain; empty when no font file loads
    std::vector<QFontMetricsF> metrics_;  // one per font of the chain
    std::vector<QSet<char32_t>> astral_;  // per font: the characters outside the BMP it draws
    struct FaceRecord {
        QString key;
        QList<quint32> glyphs;
        QSet<quint32> seen;
    };
    std::vector<FaceRecord> faces_;
    QFont latin_font_;  // without the chain
    QHash<char32_t, int> font_of_;
    double tab_distance_ = 0;
    qsizetype undrawable_ = 0;
    double y_ = dev(kTopMarginMm);
};

// Draws the pages into the open file; returns how many characters no font could draw and
// sets *faces to what completing the ToUnicode CMaps needs.
qsizetype paint_document(QFile& file, const QString& text, const QStringList& font_candidates,
                         QList<DrawnFace>* faces) {
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("lanxu-docconv"));
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw Error(QStringLiteral("无法创建 PDF 文档：%1").arg(file.fileName()));
    }
    QtPdfPages pages(writer, painter, font_candidates);
    pages.write_text(text);
    if (!painter.end()) {
        throw Error(
            QStringLiteral("无法写入 PDF 文件 %1：%2").arg(file.fileName(), file.errorString()));
    }
    *faces = pages.drawn_faces();
    return pages.undrawable();
}

// Makes the characters outside the BMP extractable. The file as Qt wrote it stays when the
// completion cannot be made: its text then lacks only those characters.
void complete_to_unicode(const QString& path, const QList<DrawnFace>& faces) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray written = file.readAll();
    file.close();
    QByteArray completed;
    try {
        completed = add_astral_to_unicode(written, faces);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return;
    }
    if (!completed.isEmpty()) write_file_bytes(path, completed);
}

qsizetype write_document(const QString& file_path, const QString& text,
                         const QStringList& font_candidates) {
    QFile file(file_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Error(QStringLiteral("无法写入 PDF 文件 %1：%2").arg(file_path, file.errorString()));
    }
    try {
        QList<DrawnFace> faces;
        const qsizetype undrawable = paint_document(file, text, font_candidates, &faces);
        const bool flushed = file.flush();
        file.close();
        if (!flushed || file.error() != QFileDevice::NoError) {
            throw Error(
                QStringLiteral("无法写入 PDF 文件 %1：%2").arg(file_path, file.errorString()));
        }
        if (!faces.isEmpty()) complete_to_unicode(file_path, faces);
        return undrawable;
    } catch (...) {
        file.close();
        QFile::remove(file_path);  // a half-written PDF is no output
        throw;
    }
}

}  // namespace

QStringList pdf_font_candidates() {
    return {
        // Chinese: the first that loads draws everything it has.
        QStringLiteral("C:\\Windows\\Fonts\\simhei.ttf"),
        QStringLiteral("C:\\Windows\\Fonts\\msyh.ttc"),
        QStringLiteral("C:\\Windows\\Fonts\\simsun.ttc"),
        QStringLiteral("/System/Library/Fonts/STHeiti Light.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"),
        // Hangul, kana and the CJK characters the first lacks (fonts-noto-cjk).
        QStringLiteral("C:\\Windows\\Fonts\\malgun.ttf"),
        QStringLiteral("/System/Library/Fonts/AppleSDGothicNeo.ttc"),
        QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
        // Latin, Greek, Cyrillic, Arabic, Hebrew (fonts-dejavu-core).
        QStringLiteral("C:\\Windows\\Fonts\\arial.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
        // Thai (fonts-tlwg-garuda-ttf).
        QStringLiteral("C:\\Windows\\Fonts\\tahoma.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/tlwg/Garuda.ttf"),
        // Emoji and symbols in outlines a PDF can embed (fonts-symbola).
        QStringLiteral("C:\\Windows\\Fonts\\seguisym.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"),
        // CJK Extension B (fonts-hanazono).
        QStringLiteral("C:\\Windows\\Fonts\\simsunb.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/hanazono/HanaMinB.ttf"),
    };
}

qsizetype write_pdf_qt(const QString& path, const QString& text,
                       const QStringList& font_candidates) {
    // Qt's fonts and PDF engine need a QGuiApplication; without one Qt would abort.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw Error(QStringLiteral(
            "无法生成 PDF：没有可用的 PDF 写入器。请安装 qpdf（推荐，使用内置中文字体），"
            "或在图形界面环境（QGuiApplication）中运行以使用 Qt 的 PDF 写入器。"));
    }
    return write_document(path, text, font_candidates);
}

}  // namespace lx
