#include "formats/pdf/pdf_writer_qt_unicode.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>
#include <vector>

namespace lx {

namespace {

// numGlyphs of a TrueType font's maxp table, or -1.
qsizetype glyph_count(const std::string& ttf) {
    auto u16 = [&](size_t at) { return (uchar(ttf[at]) << 8) | uchar(ttf[at + 1]); };
    auto u32 = [&](size_t at) { return (size_t(u16(at)) << 16) | size_t(u16(at + 2)); };
    if (ttf.size() < 12) return -1;
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * size_t(i);
        if (record + 16 > ttf.size()) return -1;
        if (ttf.compare(record, 4, "maxp") != 0) continue;
        const size_t offset = u32(record + 8);
        return offset + 6 <= ttf.size() ? u16(offset + 4) : -1;
    }
    return -1;
}

std::string stream_bytes(QPDFObjectHandle stream) {
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// The CIDs a ToUnicode CMap maps already (bfchar and bfrange entries, one to a line).
QSet<int> mapped_cids(const QString& cmap) {
    QSet<int> cids;
    static const QRegularExpression block(QStringLiteral("begin(bfchar|bfrange)(.*?)end\\1"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression entry(
        QStringLiteral("^\\s*<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"),
        QRegularExpression::MultilineOption);
    for (auto b = block.globalMatch(cmap); b.hasNext();) {
        const QRegularExpressionMatch m = b.next();
        const bool range = m.captured(1) == QLatin1String("bfrange");
        for (auto e = entry.globalMatch(m.captured(2)); e.hasNext();) {
            const QRegularExpressionMatch x = e.next();
            const int first = x.captured(1).toInt(nullptr, 16);
            const int last = range ? x.captured(2).toInt(nullptr, 16) : first;
            for (int cid = first; cid <= last && cid - first < 0x10000; ++cid) cids.insert(cid);
        }
    }
    return cids;
}

QString hex4(unsigned v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

// bfchar blocks (at most 100 entries each) for the glyphs of `face` that stand for characters
// outside the BMP and are not mapped yet.
QString missing_entries(const DrawnFace& face, const QSet<int>& mapped) {
    QStringList lines;
    for (qsizetype cid = 1; cid < face.glyphs.size(); ++cid) {
        const auto it = face.astral.constFind(face.glyphs[cid]);
        if (it == face.astral.constEnd() || mapped.contains(int(cid))) continue;
        lines.append(QStringLiteral("<%1> <%2%3>")
                         .arg(hex4(unsigned(cid)), hex4(QChar::highSurrogate(*it)),
                              hex4(QChar::lowSurrogate(*it))));
    }
    QString blocks;
    for (qsizetype i = 0; i < lines.size(); i += 100) {
        const QStringList part = lines.mid(i, 100);
        blocks += QStringLiteral("%1 beginbfchar\n%2\nendbfchar\n")
                      .arg(QString::number(part.size()), part.join(u'\n'));
    }
    return blocks;
}

}  // namespace

QByteArray add_astral_to_unicode(const QByteArray& bytes, const QList<DrawnFace>& faces) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("drawn.pdf", bytes.constData(), size_t(bytes.size()));
    std::vector<QPDFObjectHandle> fonts;
    for (QPDFObjectHandle& o : pdf.getAllObjects()) {
        if (o.isDictionary() && o.getKey("/Type").isNameAndEquals("/Font") &&
            o.getKey("/Subtype").isNameAndEquals("/Type0")) {
            fonts.push_back(o);
        }
    }
    if (fonts.size() != size_t(faces.size())) return QByteArray();
    std::sort(fonts.begin(), fonts.end(), [](QPDFObjectHandle& a, QPDFObjectHandle& b) {
        return a.getObjectID() < b.getObjectID();
    });
    bool changed = false;
    for (size_t i = 0; i < fonts.size(); ++i) {
        const DrawnFace& face = faces[qsizetype(i)];
        if (face.astral.isEmpty()) continue;
        QPDFObjectHandle to_unicode = fonts[i].getKey("/ToUnicode");
        QPDFObjectHandle descendant = fonts[i].getKey("/DescendantFonts").getArrayItem(0);
        QPDFObjectHandle file = descendant.getKey("/FontDescriptor").getKey("/FontFile2");
        if (!to_unicode.isStream() || !file.isStream()) continue;
        if (glyph_count(stream_bytes(file)) != face.glyphs.size()) continue;  // not our subset
        QString cmap = QString::fromLatin1(stream_bytes(to_unicode));
        const qsizetype end = cmap.indexOf(QLatin1String("endcmap"));
        const QString added = missing_entries(face, mapped_cids(cmap));
        if (end < 0 || added.isEmpty()) continue;
        cmap.insert(end, added);
        to_unicode.replaceStreamData(cmap.toLatin1().toStdString(), QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
        changed = true;
    }
    if (!changed) return QByteArray();
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
}

}  // namespace lx
