#include "formats/pdf/pdf_writer_qt.h"

#include <QFile>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "common/errors.h"
#include "common/text.h"
#include "common/write_file_bytes.h"
#include "formats/pdf/pdf_text_measure.h"
#include "formats/pdf/pdf_text_page.h"
#include "formats/pdf/pdf_writer_qt_fonts.h"
#include "formats/pdf/pdf_writer_qt_unicode.h"

namespace lx {

namespace {

// The page both text writers share (text_page), drawn at 1200 dpi.
constexpr int kResolution = 1200;
constexpr qsizetype kPieceLength = 40;

constexpr double dev(double points) {
    return points / 72 * kResolution;
}

class QtPdfPages {
public:
    QtPdfPages(QPdfWriter& writer, QPainter& painter, const QStringList& font_candidates)
        : writer_(writer),
          painter_(painter),
          fonts_(font_candidates, text_page::kFontSize, &writer) {
        painter_.setFont(fonts_.main_font());
        tab_distance_ = tab_distance();
    }

    void write_text(const QString& text) {
        for (const QString& line : split_lines(text)) write_line(line);
    }

    qsizetype undrawable() const { return fonts_.undrawable(); }
    QList<DrawnFace> drawn_faces() const { return fonts_.drawn_faces(); }

private:
    // The tab stop distance to give Qt for stops every 4 em. Qt scales it by the device's
    // resolution over the screen's, which is not public: one tab laid out measures the factor.
    double tab_distance() const {
        constexpr double kProbe = 100;
        const double wanted = tab_stop();
        QTextLayout probe(QStringLiteral("\tx"), fonts_.main_font(), &writer_);
        QTextOption option;
        option.setTabStopDistance(kProbe);
        probe.setTextOption(option);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(dev(text_page::kWidth));
        probe.endLayout();
        const double first_stop = line.cursorToX(1);
        return first_stop > 0 ? kProbe * wanted / first_stop : wanted;
    }

    // Writes one line as a block, then falls back to the line without characters no font
    // has, then to 40-character pieces. Nothing here fails the document but running out of
    // memory.
    void write_line(const QString& line) {
        if (is_blank(line)) return feed();
        const QString drawn = fonts_.drawable_line(line);
        if (is_blank(drawn)) return feed();
        try {
            write_block(drawn);
            return;
        } catch (const Error&) {
        }
        const QString reduced = trim_ws(fonts_.without_undrawable(drawn));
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

    static double tab_stop() { return dev(kTabStopUnits / 1000.0 * text_page::kFontSize); }

    // A blank line takes a line's place, as a drawn one does.
    void feed() { next_line(); }

    // The next baseline; past the last one, the next drawn line begins a new page (one that
    // would stay empty is never begun).
    void next_line() {
        y_ += dev(text_page::kLeading);
        if (y_ > dev(text_page::kLastBaseline) + 0.5) {
            y_ = dev(text_page::kFirstBaseline);
            page_due_ = true;
        }
    }

    // One block from the left to the right margin, broken into printed lines by the rules
    // and the widths the other writer uses too (next_line_break), with this writer's fonts.
    void write_block(const QString& s) {
        if (!painter_.isActive()) throw Error(QStringLiteral("PDF painter is not active"));
        const auto measure = [this](char32_t c, double x) {
            if (c == u'\t') return (std::floor(x / tab_stop() + 1e-9) + 1) * tab_stop();
            return x + fonts_.advance(c);
        };
        const double width = dev(text_page::kTextWidth);
        for (qsizetype start = 0; start < s.size();) {
            const qsizetype end = next_line_break(s, start, measure, width);
            draw_line(QStringView(s).sliced(start, end - start));
            start = end;
        }
    }

    // Lays out one printed line as it is, without wrapping, and draws it on the baseline.
    void draw_line(QStringView piece) {
        QTextLayout layout(piece.toString(), fonts_.main_font(), &writer_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(tab_distance_);
        layout.setTextOption(option);
        layout.setFormats(fonts_.font_runs(piece));
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) line.setLineWidth(dev(text_page::kWidth));
        layout.endLayout();
        if (layout.lineCount() == 0) throw Error(QStringLiteral("no line laid out"));
        if (page_due_) new_page();
        // Glyph run by glyph run, as line.draw() would, noting the glyphs' order.
        const QPointF origin(dev(text_page::kMargin), y_ - line.y() - line.ascent());
        for (const QGlyphRun& run : line.glyphRuns()) {
            painter_.drawGlyphRun(origin, run);
            fonts_.note_drawn(run);
        }
        next_line();
    }

    void new_page() {
        if (!writer_.newPage()) throw Error(QStringLiteral("cannot start a new PDF page"));
        page_due_ = false;
    }

    QPdfWriter& writer_;
    QPainter& painter_;
    PdfFontChain fonts_;
    double tab_distance_ = 0;
    double y_ = dev(text_page::kFirstBaseline);  // the baseline, down from the top edge
    bool page_due_ = false;
};

// Draws the pages into the open file; returns how many characters no font could draw and
// sets *faces to what completing the ToUnicode CMaps needs.
qsizetype paint_document(QFile& file, const QString& text, const QStringList& font_candidates,
                         QList<DrawnFace>* faces) {
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("lanxu-docconv"));
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(text_page::kWidth, text_page::kHeight),
                                               QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Point));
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
