#include "common/text_decoding.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(static_cast<char>(v));
    return b;
}

struct Case {
    const char* name;
    std::optional<QByteArray> input;
    QString expected;
};

TEST(DecodeBytesFallback, TakesTheFirstStrictDecoderThatAccepts) {
    const QByteArray gbk_zhongwen = bytes({0xD6, 0xD0, 0xCE, 0xC4});  // "中文" in GBK
    const Case cases[] = {
        {"absent", std::nullopt, QString()},
        {"empty", QByteArray(), QString()},
        {"utf-8", QStringLiteral("识别 ok\n").toUtf8(), QStringLiteral("识别 ok\n")},
        {"utf-8 with its byte-order mark", QByteArray("\xEF\xBB\xBF") + "text",
         QStringLiteral("text")},
        {"only the first utf-8 mark goes", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + "a",
         QStringLiteral("\uFEFFa")},
        {"utf-16 little-endian with mark", bytes({0xFF, 0xFE, 0x2D, 0x4E, 0x87, 0x65}),
         QStringLiteral("中文")},
        {"utf-16 big-endian with mark", bytes({0xFE, 0xFF, 0x4E, 0x2D, 0x65, 0x87}),
         QStringLiteral("中文")},
        {"utf-16 without mark is little-endian", bytes({0x2D, 0x4E, 0x87, 0x65}),
         QStringLiteral("中文")},
        {"utf-16 surrogate pair", bytes({0x3D, 0xD8, 0x00, 0xDE}), QStringLiteral("😀")},
        // GBK with an odd byte count is no UTF-16.
        {"gbk, odd count", gbk_zhongwen + "!", QStringLiteral("中文!")},
        // With an even count and no unpaired surrogate, UTF-16 takes the bytes first.
        {"gbk, even count, read as utf-16", gbk_zhongwen, QStringLiteral("\uD0D6\uC4CE")},
        // 0xDB is a high surrogate without a low one after it, so UTF-16 refuses.
        {"gbk, even count, unpaired surrogate", bytes({0xB0, 0xA1, 0xBA, 0xDB}),
         QStringLiteral("啊痕")},
        {"gbk, even count, lone low surrogate", bytes({0xB0, 0xDC, 0xC4, 0xE3}),
         QStringLiteral("败你")},
        // Big5 punctuation ("，") lies in GBK's user-defined area, which GBK refuses.
        {"big5", bytes({0xBB, 0x4F, 0xC6, 0x57, 0xA1, 0x41, 0x21}), QStringLiteral("臺灣，!")},
        // A lone 0x80 or 0xFF is neither GBK nor Big5 (ICU would map them to characters).
        {"latin-1 for the rest", bytes({0x41, 0x80, 0xFF}), QStringLiteral("A\u0080\u00FF")},
        {"a truncated double-byte character", bytes({0x41, 0x42, 0xD6}),
         QStringLiteral("AB\u00D6")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lx::decode_bytes_fallback(c.input), c.expected);
    }
}

}  // namespace

namespace {

TEST(DecodeTextFile, Utf16WithoutMarkOnlyWhenItPlainlyIs) {
    auto utf16 = [](const QString& s, bool big_endian) {
        QByteArray b;
        for (QChar c : s) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            b.append(big_endian ? hi : lo).append(big_endian ? lo : hi);
        }
        return b;
    };
    // 一 is U+4E00: its zero byte lies on the other side from those of the ASCII characters.
    const QString mixed = QStringLiteral("一一二 ABC 123\r\n");
    struct Case {
        const char* name;
        QByteArray input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"little-endian with a zero low byte or two", utf16(mixed, false), mixed},
        {"big-endian with a zero low byte or two", utf16(mixed, true), mixed},
        // One zero byte is no pattern: the text stays UTF-8.
        {"utf-8 ending in a nul", QByteArray("abc\0", 4),
         QString(QStringLiteral("abc") + QChar(0))},
        {"a mark on bytes that are not utf-16",
         QByteArray("\xff\xfe"
                    "a"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lx::decode_text_file(c.input), c.expected);
    }
}

}  // namespace
