#include "formats/pdf_writer_qt.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>

#include "common/errors.h"
#include "common/output_folder.h"
#include "common/replace_file.h"
#include "common/text.h"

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
    if (id >= 0) family = QFontDatabase::applicationFontFamilies(id).value(0);
    families.insert(file, family);
    return family;
}

class QtPdfPages {
public:
    QtPdfPages(QPdfWriter& writer, QPainter& painter, const QStringList& font_candidates)
        : writer_(writer), painter_(painter) {
        for (const QString& file : font_candidates) {
            if (!QFileInfo::exists(file)) continue;
            const QString family = font_family_of(file);
            if (family.isEmpty()) continue;
            QFont font(family);
            font.setPointSizeF(kFontPoints);
            if (QFontInfo(font).family() != family) continue;
            font_ = font;
            cjk_loaded_ = true;
            break;
        }
        if (!cjk_loaded_) {
            font_ = QFont(QStringLiteral("Arial"));
            font_.setPointSizeF(kFontPoints);
        }
        painter_.setFont(font_);
    }

    void write_text(const QString& text) {
        for (const QString& line : split_lines(text)) write_line(line);
    }

private:
    // Without a CJK font only Latin-1 can be drawn; everything above U+00FF is dropped.
    QString safe_line(const QString& line) const {
        if (cjk_loaded_) return line;
        QString out;
        for (char32_t c : line.toUcs4()) {
            if (c <= 0xFF) out += QChar(static_cast<char16_t>(c));
        }
        return out;
    }

    // Writes one line as a block, then falls back to the line without unmeasurable
    // characters, then to 40-character pieces. Nothing here fails the document but running out
    // of memory.
    void write_line(const QString& line) {
        if (is_blank(line)) return feed();
        const QString safe = safe_line(line);
        if (is_blank(safe)) return feed();
        try {
            write_block(safe);
            return;
        } catch (const Error&) {
        }
        QString reduced;
        const QFontMetricsF metrics(font_, &writer_);
        for (char32_t c : safe.toUcs4()) {
            const QString one = QString::fromUcs4(&c, 1);
            if (metrics.horizontalAdvance(one) > 0) reduced += one;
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
        QTextLayout layout(slice.toString(), font_, &writer_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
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
            line.draw(&painter_, QPointF(dev(kSideMarginMm), top - line.y()));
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
    QFont font_;
    bool cjk_loaded_ = false;
    double y_ = dev(kTopMarginMm);
};

void write_document(const QString& file_path, const QString& text,
                    const QStringList& font_candidates) {
    QFile file(file_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Error(QStringLiteral("无法写入 PDF 文件 %1：%2").arg(file_path, file.errorString()));
    }
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("lanxu-docconv"));
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw Error(QStringLiteral("无法创建 PDF 文档：%1").arg(file_path));
    }
    QtPdfPages pages(writer, painter, font_candidates);
    pages.write_text(text);
    const bool ended = painter.end();
    const bool flushed = file.flush();
    file.close();
    if (!ended || !flushed || file.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("无法写入 PDF 文件 %1：%2").arg(file_path, file.errorString()));
    }
}

}  // namespace

QStringList pdf_font_candidates() {
    return {
        QStringLiteral("C:\\Windows\\Fonts\\simhei.ttf"),
        QStringLiteral("C:\\Windows\\Fonts\\msyh.ttc"),
        QStringLiteral("C:\\Windows\\Fonts\\simsun.ttc"),
        QStringLiteral("/System/Library/Fonts/STHeiti Light.ttc"),
        QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"),
    };
}

void write_pdf_qt(const QString& path, const QString& text, const QStringList& font_candidates) {
    // Qt's fonts and PDF engine need a QGuiApplication; without one Qt would abort.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw Error(QStringLiteral(
            "无法生成 PDF：没有可用的 PDF 写入器。请安装 qpdf（推荐，使用内置中文字体），"
            "或在图形界面环境（QGuiApplication）中运行以使用 Qt 的 PDF 写入器。"));
    }
    make_parent_folder(path);
    replace_file_from_temp(
        path, [&](const QString& temp_path) { write_document(temp_path, text, font_candidates); });
}

}  // namespace lx
