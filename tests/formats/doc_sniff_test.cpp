// What a file named .doc really is: real files made by LibreOffice, the same with one flag or
// one stream name changed (a password-protected DOC, an encrypted package), and the files in
// disguise that web systems hand out as .doc.
#include "formats/office/doc_sniff.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "common/errors.h"
#include "formats/docx/zip_writer.h"
#include "support/test_support.h"

using namespace lx;

namespace {

QByteArray fixture(const char* name) {
    return test::read_file(test::data_path(QString::fromUtf8(name)));
}

// The DOC with FibBase.fEncrypted set, as Word marks a password-protected file. The
// WordDocument stream starts a sector with the FIB's identifier 0xA5EC.
QByteArray with_encrypted_flag(QByteArray doc) {
    for (qsizetype at = 512; at + 12 <= doc.size(); at += 512) {
        if (doc.mid(at, 2) == QByteArray("\xEC\xA5", 2)) {
            doc[at + 0x0B] = char(doc[at + 0x0B] | 0x01);
            return doc;
        }
    }
    ADD_FAILURE() << "no FIB found";
    return doc;
}

// The DOC with its "WordDocument" stream renamed: `name` (at most 14 characters), the name
// length in the directory entry set to match.
QByteArray with_stream_renamed(QByteArray doc, const QString& name) {
    const QString from = QStringLiteral("WordDocument");
    const QByteArray utf16(reinterpret_cast<const char*>(from.utf16()), from.size() * 2);
    const qsizetype at = doc.indexOf(utf16);
    if (at < 0) {
        ADD_FAILURE() << "no WordDocument entry";
        return doc;
    }
    QByteArray entry_name(64, '\0');
    entry_name.replace(0, name.size() * 2,
                       QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
    doc.replace(at, 64, entry_name);
    const quint16 length = quint16((name.size() + 1) * 2);
    doc[at + 0x40] = char(length & 0xFF);
    doc[at + 0x41] = char(length >> 8);
    return doc;
}

quint32 u32_at(const QByteArray& b, qsizetype at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
           quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}

// The DOC with its WordDocument entry pointing at `start` with `size` bytes: below 4096 bytes a
// stream lives in the mini stream, whose chain the reader walks; that chain is made a cycle
// (its first sector's allocation entry points at itself).
QByteArray with_word_document_at(QByteArray doc, quint32 start, quint32 size) {
    const qsizetype root = (qsizetype(u32_at(doc, 0x30)) + 1) * 512;  // the first entry
    const quint32 mini_stream = u32_at(doc, root + 0x74);
    const qsizetype fat_entry = (qsizetype(u32_at(doc, 0x4C)) + 1) * 512 + 4 * mini_stream;
    for (int i = 0; i < 4; ++i) doc[fat_entry + i] = char((mini_stream >> (8 * i)) & 0xFF);
    const QString from = QStringLiteral("WordDocument");
    const qsizetype at =
        doc.indexOf(QByteArray(reinterpret_cast<const char*>(from.utf16()), from.size() * 2));
    if (at < 0) {
        ADD_FAILURE() << "no WordDocument entry";
        return doc;
    }
    for (int i = 0; i < 4; ++i) {
        doc[at + 0x74 + i] = char((start >> (8 * i)) & 0xFF);
        doc[at + 0x78 + i] = char((size >> (8 * i)) & 0xFF);
    }
    return doc;
}

// A zip package with no word/document.xml in it.
QByteArray zip_without_document() {
    return docx::build_zip({docx::ZipEntry(QStringLiteral("content.xml"), "<office/>")});
}

QByteArray utf16le(const char* text) {
    const QString s = QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray random_bytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(29);
    for (char& c : bytes) c = char(generator.bounded(256));
    return bytes;
}

TEST(DocSniff, TellsEachKindByItsContent) {
    const QByteArray doc = fixture("doc/paragraphs.doc");
    const struct {
        const char* name;
        QByteArray bytes;
        DocKind kind;
        const char* failure;
    } cases[] = {
        {"DOC by LibreOffice", doc, DocKind::Doc, ""},
        {"DOC with pictures and a table", fixture("doc/rich.doc"), DocKind::Doc, ""},
        {"password-protected DOC", with_encrypted_flag(doc), DocKind::EncryptedDoc,
         "文档受密码保护"},
        {"encrypted package", with_stream_renamed(doc, QStringLiteral("EncryptionInfo")),
         DocKind::EncryptedDoc, "文档受密码保护"},
        {"OLE2 of another program", with_stream_renamed(doc, QStringLiteral("Workbook")),
         DocKind::NotDoc, "不是有效的 DOC 文件"},
        {"DOCX", fixture("docx/paragraphs.docx"), DocKind::Docx, ""},
        {"zip that is no DOCX", zip_without_document(), DocKind::NotDoc, "不是有效的 DOC 文件"},
        {"RTF", "{\\rtf1\\ansi 报告}", DocKind::Rtf, ""},
        {"HTML after a BOM and blank lines", "\xEF\xBB\xBF\r\n  <!DOCTYPE HTML><html></html>",
         DocKind::Html, ""},
        {"HTML without a doctype", "<HTML><body>报告</body></HTML>", DocKind::Html, ""},
        {"Word 2003 XML",
         "<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?>"
         "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"/>",
         DocKind::WordXml, ""},
        {"empty", "", DocKind::Empty, "文件为空"},
        {"20 KB of random bytes", random_bytes(20'000), DocKind::NotDoc, "不是有效的 DOC 文件"},
        {"OLE2 signature and nothing more", doc.left(8), DocKind::Doc, ""},
        {"a small WordDocument far along a cyclic chain",
         with_word_document_at(doc, 0xFFFFFF00, 100), DocKind::Doc, ""},
        {"plain text", "会议纪要\n", DocKind::NotDoc, "不是有效的 DOC 文件"},
        // Apache POI's 47950_lower.doc and 47950_upper.doc: Word 97 files whose main stream
        // is named in another case, which Word and LibreOffice open.
        {"main stream named in lower case",
         with_stream_renamed(doc, QStringLiteral("worddocument")), DocKind::Doc, ""},
        {"main stream named in upper case",
         with_stream_renamed(doc, QStringLiteral("WORDDOCUMENT")), DocKind::Doc, ""},
        {"HTML after a comment", "<!-- saved from url=(0014)about:internet -->\n<html><p>报告</p>",
         DocKind::Html, ""},
        {"XHTML with its XML declaration",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html><html/>", DocKind::Html, ""},
        {"HTML starting at its body", "<body><p>报告</p></body>", DocKind::Html, ""},
        {"UTF-16 HTML with a BOM", utf16le("\uFEFF<html><body>报告</body></html>"), DocKind::Html,
         ""},
        {"UTF-16 HTML without a BOM", utf16le("<html><body>报告</body></html>"), DocKind::Html, ""},
        {"a comment that never ends", "<!-- <html>", DocKind::NotDoc, "不是有效的 DOC 文件"},
        {"text that mentions html", "<htmlish> no", DocKind::NotDoc, "不是有效的 DOC 文件"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("报告.doc"));
        test::write_file(path, c.bytes);
        EXPECT_EQ(sniff_doc_file(path), c.kind);
        EXPECT_EQ(doc_kind_failure(c.kind), QString::fromUtf8(c.failure));
        if (*c.failure) {
            EXPECT_EQ(test::error_of([&] { convertible_doc_kind(path); }),
                      QString::fromUtf8(c.failure));
        } else {
            EXPECT_EQ(convertible_doc_kind(path), c.kind);
        }
    }
    EXPECT_EQ(disguised_format_name(DocKind::Rtf), QStringLiteral("RTF"));
    EXPECT_TRUE(disguised_format_name(DocKind::Doc).isEmpty());
    EXPECT_TRUE(test::error_of([&] {
                    sniff_doc_file(dir.filePath("missing.doc"));
                }).startsWith(QStringLiteral("无法读取文件：")));
}

// Every broken directory a truncation or overwrite makes is read without a crash or a loop:
// the kind is then Doc (LibreOffice gets to try) or NotDoc.
TEST(DocSniff, DamagedCompoundFilesNeverCrashOrLoop) {
    const QByteArray doc = fixture("doc/rich.doc");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.doc"));
    QRandomGenerator generator(34);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = round < 40 ? doc.left(8 + round * doc.size() / 40) : doc;
        for (int k = 0; round >= 40 && k < 8; ++k) {
            bytes[generator.bounded(int(std::min<qsizetype>(bytes.size(), 2048)))] =
                char(generator.bounded(256));
        }
        test::write_file(path, bytes);
        const DocKind kind = sniff_doc_file(path);
        EXPECT_TRUE(kind == DocKind::Doc || kind == DocKind::NotDoc ||
                    kind == DocKind::EncryptedDoc)
            << round;
    }
}

}  // namespace
