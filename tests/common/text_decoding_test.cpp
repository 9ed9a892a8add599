#include "common/text_decoding.h"
#include "common/text_detection.h"

#include <gtest/gtest.h>
#include <QStringEncoder>

namespace {

// Takes int because values above 0x7F do not fit a signed char without narrowing. Appending one
// char at a time also keeps zero bytes, as in the surrogate pair row.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(static_cast<char>(v));
    return b;
}

struct Case {
    const char* name;
    // An absent input and an empty one are separate rows, though both must give an empty string.
    std::optional<QByteArray> input;
    QString expected;
};

TEST(DecodeBytesFallback, TakesTheFirstStrictDecoderThatAccepts) {
    const QByteArray gbk_zhongwen = bytes({0xD6, 0xD0, 0xCE, 0xC4});  // "中文" in GBK
    // The rows follow the order of the attempts: UTF-8, UTF-16, GBK, Big5, then Latin-1, which
    // accepts every byte. D6 D0 CE C4 read as little-endian units is D0D6 C4CE, neither a
    // surrogate, so UTF-16 wins over GBK. 3D D8 00 DE is the pair D83D DE00, which makes U+1F600.
    // 41 42 D6 has an odd count, so it is no UTF-16, and its D6 lacks a second byte, so GBK and
    // Big5 refuse it too and D6 comes out as U+00D6.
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
        // The mark decides: the odd byte is damage, not another encoding.
        {"a mark on an odd byte",
         QByteArray("\xff\xfe"
                    "a"),
         QStringLiteral("\uFFFD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lx::decode_text_file(c.input), c.expected);
    }
}

}  // namespace

namespace {

// The two checks tell a bad test input from a wrong decoder: the encoding must exist in the Qt
// build, and the text must be representable in it.
QByteArray encoded(const QString& text, const char* encoding) {
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    QByteArray b = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << encoding;
    return b;
}

TEST(DecodeTextDetecting, FindsTheEncodingAndSaysHowSureItIs) {
    using C = lx::EncodingCertainty;
    const QString chinese = QStringLiteral(
        "这是一个简体中文文本文件，用来检查编码的识别是否正确。我们的用户大多使用中文。\n");
    const QString japanese = QStringLiteral(
        "これは日本語のテキストです。東京へ行きます。文字コードの判定を確かめます。\n");
    const QString korean =
        QStringLiteral("이것은 한국어 텍스트입니다. 서울에 갑니다. 문자 인코딩을 확인합니다.\n");
    const QString traditional =
        QStringLiteral("這是一個繁體中文的文字檔案，用來檢查編碼的識別是否正確。\n");
    const QString french =
        QStringLiteral("Le café est très bon. Où est la gare ? Déjà vu, garçon, élève.\n");
    struct Case {
        const char* name;
        QByteArray input;
        QString text;
        const char* encoding;
        C certainty;
    };
    const Case cases[] = {
        {"utf-8", chinese.toUtf8(), chinese, "UTF-8", C::Sure},
        {"plain ascii", QByteArray("plain text\n"), QStringLiteral("plain text\n"), "UTF-8",
         C::Sure},
        {"gb18030 with a four-byte character",
         encoded(chinese + QStringLiteral("罕见字：\U00020000。\n"), "GB18030"),
         chinese + QStringLiteral("罕见字：\U00020000。\n"), "GB18030", C::Sure},
        {"a short gbk text is a guess", encoded(QStringLiteral("你好"), "GB18030"),
         QStringLiteral("你好"), "GB18030", C::Guessed},
        {"a short gb18030 text with a four-byte character",
         encoded(QStringLiteral("中\U00020000文"), "GB18030"), QStringLiteral("中\U00020000文"),
         "GB18030", C::Guessed},
        {"gb18030 with four-byte characters inside the BMP",
         encoded(QStringLiteral("德语Straße，韩语한국"), "GB18030"),
         QStringLiteral("德语Straße，韩语한국"), "GB18030", C::Guessed},
        {"big5", encoded(traditional, "Big5"), traditional, "Big5", C::Sure},
        {"shift-jis", encoded(japanese, "Shift_JIS"), japanese, "Shift_JIS", C::Sure},
        {"euc-kr", encoded(korean, "EUC-KR"), korean, "EUC-KR", C::Sure},
        // ISO-8859-2 reads è as č: the two tie, so it is a guess.
        {"latin-1 french", encoded(french, "ISO-8859-1"), french, "ISO-8859-1", C::Guessed},
        {"latin-1 café", encoded(QStringLiteral("café\n"), "ISO-8859-1"), QStringLiteral("café\n"),
         "windows-1252", C::Guessed},
        {"cp1252 quotes",
         encoded(QStringLiteral("“Quoted” text – it’s here, isn’t it? “Yes”.\n"), "windows-1252"),
         QStringLiteral("“Quoted” text – it’s here, isn’t it? “Yes”.\n"), "windows-1252", C::Sure},
        {"utf-16be without a mark, Chinese but its line end", encoded(chinese, "UTF-16BE"), chinese,
         "UTF-16BE", C::Sure},
        {"utf-16le without a mark, Chinese but its line end", encoded(chinese, "UTF-16LE"), chinese,
         "UTF-16LE", C::Sure},
        {"utf-8 with one broken byte", QStringLiteral("中文").toUtf8() + "\xff",
         QStringLiteral("中文"), "UTF-8", C::Unknown},
        {"utf-8 mark on broken bytes", QByteArray("\xEF\xBB\xBF\xE4\xB8"), QStringLiteral("\uFFFD"),
         "UTF-8", C::Sure},
        // A short GB18030 text the detector takes for windows-1252: its reading is Chinese.
        {"a 41-byte gb18030 text",
         encoded(QStringLiteral("中文拼音：\U00020001其余中文内容保持不变。\r\n"), "GB18030"),
         QStringLiteral("中文拼音：\U00020001其余中文内容保持不变。\r\n"), "GB18030", C::Sure},
        {"short traditional big5", encoded(QStringLiteral("臺灣的天氣很好，我們明天見。"), "Big5"),
         QStringLiteral("臺灣的天氣很好，我們明天見。"), "Big5", C::Sure},
        // Umlauts glued to letters decode strictly as GBK, into rare characters: German.
        {"german that gbk would take",
         encoded(QStringLiteral("Größenänderung für Straßenbahn\n"), "windows-1252"),
         QStringLiteral("Größenänderung für Straßenbahn\n"), "ISO-8859-1", C::Guessed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lx::DecodedText d = lx::decode_text_detecting(c.input);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.encoding.name, QString::fromLatin1(c.encoding));
        EXPECT_EQ(int(d.encoding.certainty), int(c.certainty));
    }
}

// What breaks the encoding its mark names is damage: each ill-formed unit becomes one U+FFFD
// and is counted.
TEST(DecodeTextDetecting, AMarkDecidesAndDamageIsCounted) {
    struct Case {
        const char* name;
        QByteArray input;
        QString text;
        const char* encoding;
        qsizetype replaced;
    };
    const QByteArray le_unpaired = bytes({0xFF, 0xFE, 0x2D, 0x4E, 0x3D, 0xD8, 0x87, 0x65});
    const QByteArray be_lone_low = bytes({0xFE, 0xFF, 0x4E, 0x2D, 0xDE, 0x00, 0x00, 0x41});
    const Case cases[] = {
        {"utf-16le, a high surrogate without its pair", le_unpaired, QStringLiteral("中\uFFFD文"),
         "UTF-16LE", 1},
        {"utf-16be, a lone low surrogate", be_lone_low, QStringLiteral("中\uFFFDA"), "UTF-16BE", 1},
        {"utf-16le, a good pair and an odd last byte",
         bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0x41}), QStringLiteral("😀\uFFFD"), "UTF-16LE",
         1},
        {"utf-8, a cut sequence and a stray byte",
         QByteArray("\xEF\xBB\xBF") + QStringLiteral("中").toUtf8() + "\xE6\x96" + "a\xFF" +
             QStringLiteral("文").toUtf8(),
         QStringLiteral("中\uFFFDa\uFFFD文"), "UTF-8", 2},
        {"utf-32le, a value out of range", bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0, 0, 0, 0x11, 0}),
         QStringLiteral("A\uFFFD"), "UTF-32LE", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lx::DecodedText d = lx::decode_text_detecting(c.input);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.encoding.name, QString::fromLatin1(c.encoding));
        EXPECT_EQ(int(d.encoding.certainty), int(lx::EncodingCertainty::Sure));
        EXPECT_EQ(d.encoding.replaced, c.replaced);
    }
}

// Lines pasted together from a UTF-8 file and a GBK one: each read in what it is valid in.
TEST(DecodeTextDetecting, MixedUtf8AndGbkLinesAreReadLineByLine) {
    const QString utf8_line = QStringLiteral("第一段来自网页，是 UTF-8 编码。\n");
    const QString gbk_line = QStringLiteral("第二段来自旧文件，是 GBK 编码。\n");
    const QByteArray b = utf8_line.toUtf8() + encoded(gbk_line, "GB18030") + "ASCII only\n" +
                         encoded(gbk_line, "GB18030") + utf8_line.toUtf8();
    const lx::DecodedText d = lx::decode_text_detecting(b);
    EXPECT_EQ(d.text, utf8_line + gbk_line + QStringLiteral("ASCII only\n") + gbk_line + utf8_line);
    EXPECT_EQ(d.encoding.name, QStringLiteral("UTF-8"));
    EXPECT_EQ(d.encoding.gb18030_lines, 2);

    // A GBK file whose short line happens to be valid UTF-8 ("联通") stays GBK as a whole.
    const QString gbk_text = QStringLiteral("联通\n这是一个用 GBK 保存的文件，第二行比较长。\n");
    const lx::DecodedText whole = lx::decode_text_detecting(encoded(gbk_text, "GB18030"));
    EXPECT_EQ(whole.text, gbk_text);
    EXPECT_EQ(whole.encoding.name, QStringLiteral("GB18030"));
    EXPECT_EQ(whole.encoding.gb18030_lines, 0);
}

// Random bytes and binary files are no text, whatever they could be read as; a stray control
// character in a text is not enough.
TEST(DecodeTextDetecting, RandomBytesAreNotText) {
    QByteArray random;
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        random.append(char(x >> 24));
    }
    const QByteArray zeros(64, '\0');
    const QByteArray elf = QByteArray(
                               "\x7F"
                               "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0",
                               24) +
                           random.left(200);
    for (const QByteArray& b : {random, random.left(41), zeros, elf}) {
        SCOPED_TRACE(b.left(16).toHex().toStdString());
        EXPECT_EQ(int(lx::decode_text_detecting(b).encoding.certainty),
                  int(lx::EncodingCertainty::NotText));
        EXPECT_EQ(lx::decode_text_file(b), std::nullopt);
    }
    const QByteArray text_with_controls =
        QStringLiteral("第一页\f第二页\t制表\x1b[1m粗体\x1b[0m\r\n").toUtf8() + QByteArray("\0", 1);
    EXPECT_EQ(int(lx::decode_text_detecting(text_with_controls).encoding.certainty),
              int(lx::EncodingCertainty::Sure));
}

// Only the certainty is checked; which encoding is picked and what text results are left open.
TEST(DecodeTextDetecting, ShortTextsInOtherEncodingsAreNeverSure) {
    // Too short for the detector's statistics: whatever is chosen, the log is told.
    const QByteArray cases[] = {
        encoded(QStringLiteral("こんにちは"), "Shift_JIS"),
        encoded(QStringLiteral("안녕하세요"), "EUC-KR"),
        encoded(QStringLiteral("臺灣"), "Big5"),
    };
    for (const QByteArray& b : cases) {
        // These rows have no name, so the hex of the input identifies the failing one.
        SCOPED_TRACE(b.toHex().toStdString());
        EXPECT_EQ(int(lx::decode_text_detecting(b).encoding.certainty),
                  int(lx::EncodingCertainty::Guessed));
    }
}

}  // namespace
