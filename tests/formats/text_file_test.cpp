/*
 * Checks the two directions of text file traffic: write_text_file must put a string on disk as
 * bare UTF-8, and read_text_source must turn bytes of many encodings back into a string. The
 * writing tests compare raw bytes, so an added mark or a translated line ending shows. The reading
 * tests run tables of files or byte strings and also check what the reader reports about the
 * encoding, either a recognised flag or a name with a certainty. Each test works in its own
 * temporary folder or reads sample files, so the tests need no order.
 */
#include "formats/text/text_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::data_path;
using lx::test::read_file;
using lx::test::write_file;

TEST(WriteTextFile, WritesUtf8BytesExactlyWithoutBomOrTranslation) {
    QTemporaryDir tmp;
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    // In the last case 1,048,575 letters come first, so the emoji's high surrogate is the last
    // unit of the first stretch and its low surrogate opens the next. Encoded apart, the halves
    // could not give the four bytes F0 9F 98 80.
    const Case cases[] = {
        {"empty", QString(), QByteArray()},
        {"crlf", QStringLiteral("a\r\nb\r\n"), QByteArray("a\r\nb\r\n")},
        {"chinese", QStringLiteral("中文\n"), QByteArray("\xe4\xb8\xad\xe6\x96\x87\n")},
        {"bom in text stays", QStringLiteral("\uFEFFx"), QByteArray("\xef\xbb\xbfx")},
        // Written a stretch of 2^20 units at a time: a pair across a stretch's end stays whole.
        {"pair across a stretch", QString((1 << 20) - 1, u'a') + QStringLiteral("😀b"),
         QByteArray((1 << 20) - 1, 'a') + QByteArray("\xf0\x9f\x98\x80") + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QString::fromUtf8(c.name) + ".txt");
        write_text_file(path, c.text);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(read_file(path), c.bytes);
    }
}

// The writer writes exactly the path it is given: it truncates an existing file, and makes no
// folder (the one place that makes output folders is the batch's plan).
TEST(WriteTextFile, WritesExactlyThePathItIsGiven) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("输出.txt");
    // The longer text goes first so that a missing truncation shows: the file would then read
    // "shorth longer first text".
    write_text_file(path, QStringLiteral("a much longer first text"));
    write_text_file(path, QStringLiteral("short"));
    EXPECT_EQ(read_file(path), QByteArray("short"));
    EXPECT_THROW(write_text_file(tmp.filePath("a/b/输出.txt"), QStringLiteral("x")), lx::Error);
    // Looks for the outermost missing folder, so a partly made path is noticed too.
    EXPECT_FALSE(QDir(tmp.filePath("a")).exists());
}

TEST(WriteTextFile, PathWithoutFolderGoesToTheCurrentFolder) {
    QTemporaryDir tmp;
    const QString old = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    write_text_file(QStringLiteral("plain.txt"), QStringLiteral("x"));
    // The current folder belongs to the whole process, so it is put back before the result is
    // looked up by its full path.
    QDir::setCurrent(old);
    EXPECT_EQ(read_file(tmp.filePath("plain.txt")), QByteArray("x"));
}

TEST(WriteTextFile, FailuresRaiseReadableErrors) {
    QTemporaryDir tmp;
    write_file(tmp.filePath("file"), "x");
    // The folder part is an existing file, and the target is an existing folder.
    for (const QString& path : {tmp.filePath("file/sub/out.txt"), tmp.path()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            write_text_file(path, QStringLiteral("x"));
            // Does not end the test, so the second path is still tried after a failure on the
            // first.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(ReadTextSource, RecognisesTheCommonEncodings) {
    // The expected texts are decoded by Qt directly, not by the function under test, so a reader's
    // mistake cannot cancel itself out.
    const QString simplified = QString::fromUtf8(read_file(data_path("text/simplified.utf8.txt")));
    const QString extra = QString::fromUtf8(read_file(data_path("text/gb18030-extra.utf8.txt")));
    const QString traditional =
        QString::fromUtf8(read_file(data_path("text/traditional.utf8.txt")));
    struct Case {
        const char* file;
        QString text;
    };
    // Files with a byte order mark expect the same text as those without one, so the mark must not
    // come back as a leading U+FEFF.
    const Case cases[] = {
        {"simplified.utf8.txt", simplified},
        {"utf8-bom.txt", simplified},
        {"gbk.txt", simplified},
        {"gb18030.txt", simplified + extra},
        {"big5.txt", traditional},
        {"utf16le.txt", simplified},
        {"utf16be.txt", simplified},
        {"utf16le-bom.txt", simplified},
        {"utf16be-bom.txt", simplified},
        {"utf32le-bom.txt", simplified},
        {"utf32be-bom.txt", simplified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Starts as false, so a reader that leaves the flag alone fails here.
        bool recognised = false;
        EXPECT_EQ(read_text_source(data_path(QStringLiteral("text/") + c.file), &recognised),
                  c.text);
        EXPECT_TRUE(recognised);
    }
}

TEST(ReadTextSource, BytesOfNoKnownEncodingReadAsUtf8WithInvalidBytesDropped) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        bool recognised;
    };
    // Literals are split before "b" because a \x escape would take that letter as another hex
    // digit, and the NUL case passes its length because a plain C string would end at the NUL. ED
    // A0 80 would decode to the surrogate U+D800 and F4 90 80 80 to U+110000, neither of which
    // valid UTF-8 may hold.
    const Case cases[] = {
        {"empty", QByteArray(), QString(), true},
        {"astral", QByteArray("\xf0\x9f\x98\x80"), QStringLiteral("\U0001F600"), true},
        {"nul kept", QByteArray("a\0b", 3), QString(QStringLiteral("a") + QChar(0) + "b"), true},
        // High bytes that form no UTF-8 at all are a single-byte text: kept, as windows-1252.
        {"lone continuation bytes",
         QByteArray("a\x80\xbf"
                    "b"),
         QStringLiteral("a€¿b"), true},
        {"utf-8 with one broken byte", QByteArray("\xe4\xb8\xad\xe6\x96\x87\xff"),
         QStringLiteral("中文"), false},
        {"encoded surrogate",
         QByteArray("a\xed\xa0\x80"
                    "b"),
         QStringLiteral("ab"), false},
        {"above U+10FFFF",
         QByteArray("a\xf4\x90\x80\x80"
                    "b"),
         QStringLiteral("ab"), false},
        // A mark decides: what breaks its encoding becomes U+FFFD.
        {"a utf-8 mark on a broken byte",
         QByteArray("\xef\xbb\xbf"
                    "a\x80"
                    "b"),
         QStringLiteral("a\uFFFDb"), true},
        {"a utf-16 mark on an odd count",
         QByteArray("\xff\xfe"
                    "a"),
         QStringLiteral("\uFFFD"), true},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QString::fromUtf8(c.name));
        write_file(path, c.bytes);
        // Starts as the opposite of what is expected, so the reader has to set it in both
        // directions.
        bool recognised = !c.recognised;
        EXPECT_EQ(read_text_source(path, &recognised), c.text);
        EXPECT_EQ(recognised, c.recognised);
    }
}

TEST(ReadTextSource, TellsTheEncodingAndHowSureItIs) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* encoding;
        EncodingCertainty certainty;
    };
    // The same encoding is Sure for a whole file but only Guessed for four bytes, so certainty
    // depends on how much evidence there is. In the latin-1 case E9 is followed by a newline,
    // which cannot be the second byte of a GB18030 character.
    const Case cases[] = {
        {"gbk file", read_file(data_path("text/gbk.txt")), "GB18030", EncodingCertainty::Sure},
        {"two gbk characters", QByteArray("\xc4\xe3\xba\xc3"), "GB18030",
         EncodingCertainty::Guessed},
        {"latin-1", QByteArray("caf\xe9\n"), "windows-1252", EncodingCertainty::Guessed},
        {"broken utf-8", QByteArray("\xe4\xb8\xad\xff"), "UTF-8", EncodingCertainty::Unknown},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QString::fromUtf8(c.name));
        write_file(path, c.bytes);
        // Made afresh for each case, so no name or certainty carries over from the one before.
        TextEncoding encoding;
        read_text_source(path, &encoding);
        EXPECT_EQ(encoding.name, QString::fromLatin1(c.encoding));
        EXPECT_EQ(int(encoding.certainty), int(c.certainty));
    }
}

TEST(ReadTextSource, UnreadableSourceRaisesAnError) {
    QTemporaryDir tmp;
    // The second path exists but is a folder, so checking for existence alone would not be enough.
    for (const QString& path : {tmp.filePath("missing.txt"), tmp.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(read_text_source(path), Error);
    }
}
