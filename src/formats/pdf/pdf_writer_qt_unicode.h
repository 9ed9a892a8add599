#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

// Qt's PDF writer maps only characters of the BMP in its ToUnicode CMaps: a glyph it drew for
// an emoji or a CJK Extension B character reads back as nothing. This adds those mappings.
namespace lx {

// One font as Qt's PDF writer embedded it: its glyphs in the order the subset numbers them
// (CID 0 is .notdef, then each glyph in the order it was first drawn), and the characters
// outside the BMP that some of those glyphs stand for.
struct DrawnFace {
    QList<quint32> glyphs;            // glyph ids of the original font, by CID
    QHash<quint32, char32_t> astral;  // glyph id -> character outside the BMP
};

// The PDF with its ToUnicode CMaps completed: `faces` are the fonts in the order they were
// first drawn, which is the order of their Type0 font objects. A CID the CMap already maps is
// left alone. Returns an empty array when there is nothing to add or the file's fonts do not
// match `faces` (their number, or a subset's glyph count), so that nothing is ever mapped to
// the wrong character. Throws on a file qpdf cannot read or write.
QByteArray add_astral_to_unicode(const QByteArray& pdf, const QList<DrawnFace>& faces);

}  // namespace lx
