/*
 * Checks the text helpers for trimming, blank tests, line splitting and the display of control
 * characters, mostly with tables of input and expected result. The inputs reach beyond ASCII, so
 * the helpers are held to Unicode rules for spaces and line ends.
 */
#include "common/text.h"

#include <gtest/gtest.h>

using namespace lx;

TEST(Text, TrimUsesUnicodeWhiteSpace) {
    // The ends mix ideographic and no-break spaces, ASCII controls and a line separator; the space
    // between x and y must stay.
    const QString s = QString::fromUtf8("\u3000\u00a0 \t\n x y \r\f\u2028\u3000");
    EXPECT_EQ(trim_ws(s), "x y");
    EXPECT_EQ(rstrip_ws(QString::fromUtf8("  a\u3000 ")), "  a");
    EXPECT_EQ(lstrip_ws(QString::fromUtf8("\u3000a ")), "a ");
    EXPECT_TRUE(is_blank(QString::fromUtf8("\u3000\n\u00a0\u000c")));
    EXPECT_TRUE(is_blank(QString()));
    EXPECT_FALSE(is_blank(QString::fromUtf8("\u200b")));  // zero-width space is not white space
}

TEST(Text, SplitLinesFollowsTheLineBoundaryRule) {
    struct Case {
        const char* input;
        QStringList lines;
    };
    // A break ends a line and does not start a new one, so "" has no lines and "a\n" has one.
    // "\r\n" counts once, "\n\r" twice. 1C to 1E break a line, 1F does not. The literals are cut
    // in pieces because "\x1c" followed directly by b would be read as one longer hex escape.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"a\x1c"
         "b\x1d"
         "c\x1e"
         "d\x1f"
         "e",
         {"a", "b", "c",
          "d\x1f"
          "e"}},
        {"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
        {"a\tb", {"a\tb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(split_lines(QString::fromUtf8(c.input)), c.lines);
    }
}

TEST(Text, EscapeControlsKeepsANameOnOneLine) {
    struct Case {
        const char* input;
        const char* shown;
    };
    const Case cases[] = {
        {"报告.pdf", "报告.pdf"},
        {"a\n[OK] b.pdf -> b.txt\n完成：成功 9.pdf", "a\\n[OK] b.pdf -> b.txt\\n完成：成功 9.pdf"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"esc\x1b[2Jbel\x07", "esc\\x1b[2Jbel\\x07"},
        {"del\x7f", "del\\x7f"},
        {"nel\u0085sep\u2028par\u2029", "nel\\x85sep\\u2028par\\u2029"},
        {"C:\\dir\\a b.txt", "C:\\dir\\a b.txt"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(escape_controls(QString::fromUtf8(c.input)), QString::fromUtf8(c.shown));
    }
}
