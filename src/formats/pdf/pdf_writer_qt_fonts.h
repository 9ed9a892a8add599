#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <vector>

#include "formats/pdf/pdf_writer_qt_unicode.h"

class QGlyphRun;
class QPaintDevice;

// The fonts the embedding PDF writer draws with, which of them draws each character, and what
// was drawn with them.
namespace lx {

class PdfFontChain {
public:
    // Every font file of `files` that loads, in order, at `points` for `device`. Each font
    // draws only its own glyphs: what it lacks goes to the next in the chain, never to a system
    // font the count of undrawable characters knows nothing of.
    PdfFontChain(const QStringList& files, double points, QPaintDevice* device);

    // The first font of the chain; a Latin font (Arial) when none loaded.
    const QFont& main_font() const { return fonts_.empty() ? latin_font_ : fonts_.front(); }

    // The line as it is drawn: control characters removed, and without a font of the chain
    // only Latin-1 kept. Characters no font has are counted (white space, marks and invisible
    // formats never are).
    QString drawable_line(const QString& line);

    // The line without the characters no font has.
    QString without_undrawable(const QString& line);

    // The runs of s (a drawable line, or a piece of one) that a font after the first draws;
    // white space, marks and invisible formats go with the character before them.
    QList<QTextLayout::FormatRange> font_runs(QStringView s);

    // The advance of c (a character of a drawable line) in the device's units, in the font that
    // draws it: the main font for white space and what no font has, nothing for marks and
    // invisible formats. Kerning and shaping are left out, as they are in line breaking.
    double advance(char32_t c);

    // Characters drawable_line found no font for, so far.
    qsizetype undrawable() const { return undrawable_; }

    // Notes the glyphs of a run as it is drawn: Qt's PDF writer numbers each font's glyphs in
    // the order they are first drawn, after .notdef.
    void note_drawn(const QGlyphRun& run);

    // The fonts in the order they were first drawn, with their glyphs numbered as the PDF's
    // subsets number them and the characters outside the BMP among them; empty when no such
    // character was drawn (then Qt's ToUnicode CMaps are complete).
    QList<DrawnFace> drawn_faces() const;

private:
    int font_for(char32_t c);  // index of the first font that has c, or -1

    struct FaceRecord {
        QString key;
        QList<quint32> glyphs;
        QSet<quint32> seen;
    };
    std::vector<QFont> fonts_;
    std::vector<QFontMetricsF> metrics_;
    std::vector<QSet<char32_t>> astral_;  // per font: the characters outside the BMP it draws
    QFont latin_font_;
    QHash<char32_t, int> font_of_;
    QHash<char32_t, double> advance_of_;
    qsizetype undrawable_ = 0;
    std::vector<FaceRecord> faces_;
};

}  // namespace lx
