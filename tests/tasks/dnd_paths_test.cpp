#include "tasks/dnd_paths.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace lx;

namespace {

struct PayloadCase {
    const char* name;
    QString payload;
    QStringList paths;
};

}  // namespace

// Well-formed payloads are read as a Tcl list, with braces, quotes and backslashes as Tcl has them.
TEST(ParseDndPaths, ReadsWellFormedListsAsTclDoes) {
    const PayloadCase cases[] = {
        {"empty", "", {}},
        {"white space only", " \t\n ", {}},
        {"plain words", "C:/a.pdf C:/b.docx", {"C:/a.pdf", "C:/b.docx"}},
        {"braced path with spaces",
         "{C:/My Files/a.pdf} C:/b.docx",
         {"C:/My Files/a.pdf", "C:/b.docx"}},
        {"any white space separates",
         "C:/a.pdf\tC:/b.pdf\r\n C:/c.pdf",
         {"C:/a.pdf", "C:/b.pdf", "C:/c.pdf"}},
        {"double quotes group", "\"C:/My Files/a.pdf\" x", {"C:/My Files/a.pdf", "x"}},
        {"quotes inside braces removed by the cleanup", "{\"C:/q.pdf\"}", {"C:/q.pdf"}},
        {"white space inside braces trimmed", "{  /a b.pdf  }", {"/a b.pdf"}},
        {"nested braces kept inside", "{a {b} c} d", {"a {b} c", "d"}},
        {"braces and quotes inside a word are ordinary", "a{b c}d e\"f", {"a{b", "c}d", "e\"f"}},
        {"lone closing brace is a word", "}", {"}"}},
        {"backslash escapes a space", "C:/My\\ Files/a.pdf", {"C:/My Files/a.pdf"}},
        {"escapes in a bare word", "a\\tb \\x41\\u4e2d \\101 \\q", {"a\tb", "A中", "A", "q"}},
        {"escapes in quotes", "\"a\\\"b\"", {"a\"b"}},
        {"braces keep backslashes and hide escaped braces", "{a\\}b\\{c} d", {"a\\}b\\{c", "d"}},
        {"backslash-newline is one space", "a\\\n   b", {"a b"}},
        {"trailing backslash stands for itself", "a\\", {"a\\"}},
        {"unicode path", "{/home/u/文档/报告 1.docx}", {"/home/u/文档/报告 1.docx"}},
        {"empty braces give no item", "{} {  }", {}},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_dnd_paths(c.payload), c.paths);
    }
}

// Malformed payloads make the Tcl reader fail; the brace-only reader takes over.
TEST(ParseDndPaths, FallsBackToTheBraceReaderOnMalformedText) {
    const PayloadCase cases[] = {
        {"missing closing brace", "{C:/My Files/a.pdf", {"C:/My Files/a.pdf"}},
        {"text glued to a closing brace", "{C:/a b.pdf}x", {"C:/a b.pdf", "x"}},
        {"tab-joined items stay one",
         "{C:/x y.pdf}z C:/a.pdf\tC:/b.pdf",
         {"C:/x y.pdf", "z", "C:/a.pdf\tC:/b.pdf"}},
        {"newline-joined items stay one",
         "{C:/x y.pdf}z C:/a.pdf\nC:/b.pdf",
         {"C:/x y.pdf", "z", "C:/a.pdf\nC:/b.pdf"}},
        {"opening brace discards what came before", "ab{C:/c d.pdf} {", {"C:/c d.pdf"}},
        {"braces do not nest", "{a {b c} d}x", {"b c", "d", "x"}},
        {"unmatched quote", "\"C:/a b.pdf", {"C:/a", "b.pdf"}},
        {"text glued to a closing quote", "\"C:/a.pdf\"x y", {"C:/a.pdf\"x", "y"}},
        {"backslashes are kept", "{C:\\a b.pdf}x", {"C:\\a b.pdf", "x"}},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList items;
        EXPECT_FALSE(split_tcl_list(c.payload, &items));
        EXPECT_EQ(parse_dnd_paths(c.payload), c.paths);
    }
}

TEST(ParseDndPaths, CleanupDropsBlanksThenTrimsThenStripsQuotes) {
    EXPECT_EQ(clean_dnd_items({"", " \u3000", " \"\"a b\"\" ", "x\"y", "\"c\""}),
              QStringList({"a b", "x\"y", "c"}));
}

TEST(PathsFromDroppedText, DecodesFileUriLists) {
    const PayloadCase cases[] = {
        {"uri list with CRLF",
         "file:///home/u/a%20b.pdf\r\nfile:///tmp/%E6%96%87.txt\r\n",
         {"/home/u/a b.pdf", "/tmp/文.txt"}},
        {"comments and blank lines", "# from a file manager\n\nfile:///x.pdf\n", {"/x.pdf"}},
        {"localhost", "file://localhost/tmp/a.pdf", {"/tmp/a.pdf"}},
        {"a plain path among uris falls to the list reader",
         "file:///x.pdf\n/home/y.pdf",
         {"file:///x.pdf", "/home/y.pdf"}},
        {"remote url is not a file", "https://example.com/a.pdf", {"https://example.com/a.pdf"}},
        {"tcl list", "{/a b.pdf} /c.pdf", {"/a b.pdf", "/c.pdf"}},
        {"empty", "", {}},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths_from_dropped_text(c.payload), c.paths);
    }
}

TEST(PathsFromUrls, KeepsLocalFilesOnly) {
    const QList<QUrl> urls{QUrl::fromLocalFile("/a b/c.pdf"), QUrl("https://x/y.pdf"),
                           QUrl::fromLocalFile("/d/\"q\".txt")};
    EXPECT_EQ(paths_from_urls(urls), QStringList({"/a b/c.pdf", "/d/\"q\".txt"}));
}
