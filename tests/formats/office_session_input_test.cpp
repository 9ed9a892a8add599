// What LibreOffice is given of a web page or an RTF named .doc: references to local files taken
// out, everything else byte for byte as it was.
#include "formats/office/office_session_input.h"

#include <gtest/gtest.h>
#include <QStringEncoder>

using namespace lx;

namespace {

// An emptied reference becomes a pair of double quotes whatever stood there: unquoted, in single
// quotes or in url(). The count goes up by one for each reference, so a link and a frame give 2.
// Values are judged after entities are decoded (&#108; is the letter l, so fi&#108;e reads as
// file), a drive letter is not taken for a web scheme, and HTTP in capitals still counts as the
// web.
TEST(OfficeSessionInput, LocalReferencesOfAWebPageAreEmptied) {
    const struct {
        const char* name;
        const char* in;
        const char* out;  // nullptr: unchanged
        int removed;
    } cases[] = {
        {"a picture by URL", "<img src=\"file:///etc/x.png\">", "<img src=\"\">", 1},
        {"unquoted, by path", "<IMG SRC=/etc/x.png alt=x>", "<IMG SRC=\"\" alt=x>", 1},
        {"relative, single quotes", "<img src='../../x.png'>", "<img src=\"\">", 1},
        {"a link and a frame", "<a href=\"file:///etc/passwd\">a</a><iframe src=\"x.html\">",
         "<a href=\"\">a</a><iframe src=\"\">", 2},
        {"style sheet and inline style",
         "<link rel=stylesheet href=\"/home/u/a.css\"><p style=\"background:url(/x.png)\">",
         "<link rel=stylesheet href=\"\"><p style=\"background:url(\"\")\">", 2},
        {"style block", "<style>@import 'local.css'; p{background:url( \"x.png\" )}</style>",
         "<style>@import \"\"; p{background:url( \"\" )}</style>", 2},
        {"an entity hides the scheme", "<img src=\"fi&#108;e:///x.png\">", "<img src=\"\">", 1},
        {"web, mail, data and places in the page stay",
         "<a href=\"https://a.cn/\">a</a><a href=\"mailto:a@b.cn\">m</a><a href=\"#top\">t</a>"
         "<img src=\"data:image/png;base64,AAAA\"><img src=\"HTTP://a.cn/x.png\">",
         nullptr, 0},
        {"text, comments and scripts stay",
         "<p>src=\"/etc/x\" url(/etc/x)</p><!-- <img src=\"/etc/x\"> "
         "--><script>s.src='/x'</script>",
         nullptr, 0},
        {"data-src is not src", "<img data-src=\"/etc/x.png\">", nullptr, 0},
        {"GBK text around it keeps its bytes",
         "<p>\xb1\xa8\xb8\xe6</p><img src=\"C:\\x.png\"><p>\xd5\xfd\xce\xc4</p>",
         "<p>\xb1\xa8\xb8\xe6</p><img src=\"\"><p>\xd5\xfd\xce\xc4</p>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the function edits the bytes in place and returns only the count.
        QByteArray bytes(c.in);
        EXPECT_EQ(strip_local_references_html(bytes), c.removed);
        EXPECT_EQ(bytes, QByteArray(c.out ? c.out : c.in));
    }
}

// Pages made to be slow (a megabyte of unclosed tags, quotes, comments and style blocks) are
// looked through once: a pass that went back over them would not end.
TEST(OfficeSessionInput, HostilePagesAreLookedThroughOnce) {
    const QByteArray pieces[] = {"<",         "<a \"", "<!--",      "<style>",
                                 "<img src=", "url(",  "\\fldinst "};
    for (const QByteArray& piece : pieces) {
        SCOPED_TRACE(piece.constData());
        // Whole pieces only: the nine bytes of "<img src=" go in 116508 times, 1048572 bytes in
        // all.
        QByteArray page = piece.repeated((1 << 20) / piece.size());
        const QByteArray before = page;
        strip_local_references_html(page);
        // Two bytes leave room for one added pair of quotes. More growth would mean that text was
        // added again and again along the page.
        EXPECT_LE(page.size(), before.size() + 2);
        // Built from the saved copy, since page may have been changed by the call above. The RTF
        // result is not compared; the call only has to return.
        QByteArray rtf = "{\\rtf1 " + before;
        strip_local_references_rtf(rtf);
    }
}

TEST(OfficeSessionInput, UTF16PagesStayUTF16) {
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // The byte order mark goes in front of the page and must still be there afterwards, as the
        // expected bytes carry it too.
        QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
        QByteArray bytes =
            encode(QStringLiteral("<html><p>报告</p><img src=\"/etc/x.png\"></html>"));
        EXPECT_EQ(strip_local_references_html(bytes), 1);
        // A new encoder is needed because an encoder writes the mark only at the start of its
        // output, and the first one has already done so.
        QStringEncoder again(encoding, QStringConverter::Flag::WriteBom);
        EXPECT_EQ(bytes,
                  QByteArray(again(QStringLiteral("<html><p>报告</p><img src=\"\"></html>"))));
    }
}

// A field is disabled by overwriting the first letter of its keyword with X, so the length stays
// the same: LINK becomes XINK, and includetext becomes Xncludetext with the case of the rest kept.
// Spaces, an opening brace or a control word such as \f1 may stand before the keyword. It must
// match as a whole word: INCLUDED and HYPERLINK stay, though one begins like a listed keyword and
// the other ends in LINK.
TEST(OfficeSessionInput, RtfFieldsThatReadFilesAreDisabled) {
    const struct {
        const char* name;
        const char* in;
        const char* out;
        int removed;
    } cases[] = {
        {"INCLUDEPICTURE", "{\\field{\\*\\fldinst { INCLUDEPICTURE \"file:///x.png\" \\\\d}}}",
         "{\\field{\\*\\fldinst { XNCLUDEPICTURE \"file:///x.png\" \\\\d}}}", 1},
        {"INCLUDETEXT after a control word", "{\\*\\fldinst\\f1 includetext \"/etc/passwd\"}",
         "{\\*\\fldinst\\f1 Xncludetext \"/etc/passwd\"}", 1},
        {"LINK and DDEAUTO", "{\\*\\fldinst LINK Excel a.xls}{\\*\\fldinst DDEAUTO x y}",
         "{\\*\\fldinst XINK Excel a.xls}{\\*\\fldinst XDEAUTO x y}", 2},
        {"fields that read nothing stay",
         "{\\*\\fldinst HYPERLINK \"file:///x\"}{\\*\\fldinst PAGE}{\\*\\fldinst INCLUDED}",
         "{\\*\\fldinst HYPERLINK \"file:///x\"}{\\*\\fldinst PAGE}{\\*\\fldinst INCLUDED}", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes(c.in);
        EXPECT_EQ(strip_local_references_rtf(bytes), c.removed);
        // Each case spells out its result here, even the unchanged one, so there is no nullptr to
        // allow for.
        EXPECT_EQ(bytes, QByteArray(c.out));
    }
}

}  // namespace
