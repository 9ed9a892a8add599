#include "formats/office/doc_sniff.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <optional>

#include "common/errors.h"
#include "formats/docx/zip_package.h"

namespace lx {

namespace {

const QByteArray kOle2Magic = QByteArray::fromHex("d0cf11e0a1b11ae1");
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kLastRegularSector = 0xFFFFFFFA;
constexpr quint16 kWord97Ident = 0xA5EC;
constexpr quint16 kWord6Ident = 0xA5DC;
constexpr quint16 kFibEncrypted = 0x0100;  // FibBase.fEncrypted

quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Compound file names compare without case: Word and LibreOffice open a DOC whose main stream
// is called "worddocument" or "WORDDOCUMENT" (some converters write them so).
bool same_name(const QString& name, const char* wanted) {
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

// Just enough of an OLE2 compound file to find two streams and read the start of one. Every
// number read from the file is checked against the file's size, and every chain walk is
// bounded by the number of sectors, so a hostile file can neither loop nor read out of range.
// nullopt: the structure is broken.
class CompoundFile {
public:
    explicit CompoundFile(QFile& file) : file_(file) {}

    struct Entry {
        quint32 start = 0;
        quint64 size = 0;
    };
    struct Found {
        std::optional<Entry> word_document;
        bool encryption_info = false;
        Entry root;
    };

    std::optional<Found> directory() {
        const QByteArray header = read_at(0, 512);
        if (header.size() < 512) return std::nullopt;
        const quint16 shift = u16(header, 0x1E);
        if (shift != 9 && shift != 12) return std::nullopt;
        sector_size_ = qint64(1) << shift;
        mini_shift_ = u16(header, 0x20);
        if (mini_shift_ != 6) return std::nullopt;
        mini_cutoff_ = u32(header, 0x38);
        sectors_ = std::max<qint64>(0, (file_.size() - 512) / sector_size_ + 1);
        if (!read_fat_locations(header)) return std::nullopt;

        Found found;
        bool have_root = false;
        quint32 sector = u32(header, 0x30);
        for (qint64 step = 0; sector <= kLastRegularSector; ++step) {
            if (step > sectors_) return std::nullopt;
            const QByteArray entries = read_sector(sector);
            if (entries.size() < sector_size_) return std::nullopt;
            for (qsizetype at = 0; at + 128 <= entries.size(); at += 128) {
                const quint16 name_bytes = std::min<quint16>(u16(entries, at + 0x40), 64);
                const QString name =
                    QString::fromUtf16(reinterpret_cast<const char16_t*>(entries.constData() + at),
                                       std::max(0, name_bytes / 2 - 1));
                const quint8 type = quint8(entries[at + 0x42]);
                const Entry entry{u32(entries, at + 0x74),
                                  qFromLittleEndian<quint64>(entries.constData() + at + 0x78)};
                if (type == 5 && !have_root) {
                    found.root = entry;
                    have_root = true;
                } else if (type == 2 && same_name(name, "WordDocument")) {
                    found.word_document = entry;
                } else if (type == 2 && same_name(name, "EncryptionInfo")) {
                    found.encryption_info = true;
                }
            }
            const std::optional<quint32> next = fat_entry(sector);
            if (!next) return std::nullopt;
            sector = *next;
        }
        return found;
    }

    // The first `count` bytes of a stream (less when it is shorter or broken).
    QByteArray stream_start(const Entry& stream, const Entry& root, qint64 count) {
        count = std::min<qint64>(count, qint64(stream.size));
        if (stream.size >= mini_cutoff_) return read_sector(stream.start).left(count);
        // A small stream lives in the mini stream, itself a chain of regular sectors from root.
        const qint64 offset = qint64(stream.start) << mini_shift_;
        if (offset / sector_size_ >= sectors_) return {};  // beyond the file: no walk
        quint32 sector = root.start;
        for (qint64 skip = offset / sector_size_; skip > 0; --skip) {
            const std::optional<quint32> next = fat_entry(sector);
            if (!next || *next > kLastRegularSector) return {};
            sector = *next;
        }
        return read_sector(sector).mid(offset % sector_size_, count);
    }

private:
    QByteArray read_at(qint64 offset, qint64 count) {
        if (offset < 0 || offset >= file_.size() || !file_.seek(offset)) return {};
        return file_.read(count);
    }
    QByteArray read_sector(quint32 sector) {
        if (sector > kLastRegularSector || qint64(sector) >= sectors_) return {};
        return read_at((qint64(sector) + 1) * sector_size_, sector_size_);
    }
    // Where the sectors of the allocation table are: 109 in the header, the rest in a chain.
    bool read_fat_locations(const QByteArray& header) {
        const quint32 fat_count = u32(header, 0x2C);
        if (fat_count > sectors_) return false;
        for (int i = 0; i < 109 && fat_.size() < qsizetype(fat_count); ++i) {
            fat_.append(u32(header, 0x4C + 4 * i));
        }
        quint32 sector = u32(header, 0x44);
        for (qint64 step = 0; fat_.size() < qsizetype(fat_count); ++step) {
            if (step > sectors_ || sector > kLastRegularSector) return false;
            const QByteArray block = read_sector(sector);
            if (block.size() < sector_size_) return false;
            const qsizetype per_block = sector_size_ / 4 - 1;
            for (qsizetype i = 0; i < per_block && fat_.size() < qsizetype(fat_count); ++i) {
                fat_.append(u32(block, 4 * i));
            }
            sector = u32(block, 4 * per_block);
        }
        return true;
    }
    std::optional<quint32> fat_entry(quint32 sector) {
        const qint64 per_sector = sector_size_ / 4;
        const qint64 index = qint64(sector) / per_sector;
        if (index >= fat_.size()) return std::nullopt;
        const QByteArray block = read_sector(fat_[index]);
        if (block.size() < sector_size_) return std::nullopt;
        return u32(block, 4 * (qint64(sector) % per_sector));
    }

    QFile& file_;
    qint64 sector_size_ = 512;
    quint16 mini_shift_ = 6;
    quint32 mini_cutoff_ = 4096;
    qint64 sectors_ = 0;
    QList<quint32> fat_;
};

DocKind sniff_ole2(QFile& file) {
    CompoundFile compound(file);
    const std::optional<CompoundFile::Found> found = compound.directory();
    // A damaged directory may still be a DOC that LibreOffice can partly read: let it try.
    if (!found) return DocKind::Doc;
    if (!found->word_document) {
        return found->encryption_info ? DocKind::EncryptedDoc : DocKind::NotDoc;
    }
    const QByteArray fib = compound.stream_start(*found->word_document, found->root, 12);
    if (fib.size() < 12) return DocKind::Doc;
    const quint16 ident = u16(fib, 0);
    if (ident != kWord97Ident && ident != kWord6Ident) return DocKind::NotDoc;
    return (u16(fib, 0x0A) & kFibEncrypted) ? DocKind::EncryptedDoc : DocKind::Doc;
}

// The start of a text file as text: UTF-16 when it has a UTF-16 BOM (or looks like UTF-16
// without one: "<" followed by a zero byte), else bytes taken as Latin-1 (only ASCII matters
// here), without a UTF-8 BOM.
QString text_start(const QByteArray& head) {
    const auto utf16 = [&](QStringConverter::Encoding encoding, qsizetype skip) {
        QStringDecoder decode(encoding);
        return QString(decode(head.mid(skip)));
    };
    if (head.startsWith("\xFF\xFE")) return utf16(QStringConverter::Utf16LE, 2);
    if (head.startsWith("\xFE\xFF")) return utf16(QStringConverter::Utf16BE, 2);
    if (head.size() >= 2 && head[0] == '<' && head[1] == '\0') {
        return utf16(QStringConverter::Utf16LE, 0);
    }
    if (head.size() >= 2 && head[0] == '\0' && head[1] == '<') {
        return utf16(QStringConverter::Utf16BE, 0);
    }
    return QString::fromLatin1(head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head);
}

// The text after leading white space, comments ("<!-- … -->") and an XML declaration or
// other processing instruction ("<?xml … ?>"), in lower case: what LibreOffice looks at to
// tell an HTML file. Empty when a comment does not end within the head.
QString first_markup(const QString& text) {
    qsizetype at = 0;
    for (;;) {
        while (at < text.size() && text[at].isSpace()) ++at;
        if (text.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), at + 4);
            if (end < 0) return {};
            at = end + 3;
        } else if (text.mid(at, 2) == QLatin1String("<?")) {
            const qsizetype end = text.indexOf(QLatin1String("?>"), at + 2);
            if (end < 0) return {};
            at = end + 2;
        } else {
            return text.mid(at, 512).toLower();
        }
    }
}

bool starts_html(const QString& markup) {
    for (const char* tag : {"<html", "<head", "<body"}) {
        if (!markup.startsWith(QLatin1String(tag))) continue;
        const qsizetype length = qsizetype(qstrlen(tag));
        const QChar next = length < markup.size() ? markup[length] : QChar(u' ');
        if (next == u'>' || next == u'/' || next.isSpace()) return true;
    }
    return markup.startsWith(QLatin1String("<!doctype html"));
}

}  // namespace

DocKind sniff_doc_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("无法读取文件：%1（%2）").arg(path, file.errorString()));
    }
    const QByteArray head = file.read(4096);
    if (head.isEmpty()) return file.size() == 0 ? DocKind::Empty : DocKind::NotDoc;
    if (head.startsWith(kOle2Magic)) return sniff_ole2(file);
    if (head.startsWith("PK\x03\x04")) {
        file.close();
        try {
            return docx::ZipPackage(path).has_part(QStringLiteral("/word/document.xml"))
                       ? DocKind::Docx
                       : DocKind::NotDoc;
        } catch (const Error&) {
            return DocKind::NotDoc;
        }
    }
    if (head.startsWith("{\\rtf")) return DocKind::Rtf;
    const QString text = text_start(head);
    if (text.trimmed().startsWith(QLatin1String("<?xml")) &&
        text.contains(QLatin1String("w:wordDocument"))) {
        return DocKind::WordXml;
    }
    if (starts_html(first_markup(text))) return DocKind::Html;
    return DocKind::NotDoc;
}

QString doc_kind_failure(DocKind kind) {
    switch (kind) {
        case DocKind::Empty:
            return QStringLiteral("文件为空");
        case DocKind::EncryptedDoc:
            return QStringLiteral("文档受密码保护");
        case DocKind::NotDoc:
            return QStringLiteral("不是有效的 DOC 文件");
        default:
            return {};
    }
}

QString disguised_format_name(DocKind kind) {
    switch (kind) {
        case DocKind::Docx:
            return QStringLiteral("DOCX");
        case DocKind::Rtf:
            return QStringLiteral("RTF");
        case DocKind::Html:
            return QStringLiteral("HTML");
        case DocKind::WordXml:
            return QStringLiteral("Word XML");
        default:
            return {};
    }
}

DocKind convertible_doc_kind(const QString& path) {
    const DocKind kind = sniff_doc_file(path);
    const QString failure = doc_kind_failure(kind);
    if (!failure.isEmpty()) throw Error(failure);
    return kind;
}

}  // namespace lx
