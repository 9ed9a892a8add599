/*
 * Checks the path helpers behind the default output folder and the folder taken from a drop. The
 * first tests pin down pure text operations, parent and common path, under an explicit Windows or
 * POSIX style, so both sets of rules run on either platform. The later ones build on these: a list
 * of items is reduced to one parent folder, and a folder name is appended to it. Where the result
 * depends on what exists on disk or on the current folder, a test creates a temporary tree first
 * and compares against paths inside it.
 */
#include "tasks/output_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/test_support.h"

using namespace lx;
using lx::test::CurrentDir;

namespace {

constexpr PathStyle kWin = PathStyle::Windows;
constexpr PathStyle kPosix = PathStyle::Posix;

const char* style_name(PathStyle s) {
    return s == kWin ? "windows" : "posix";
}

}  // namespace

TEST(ParentPath, RemovesTheLastComponentAsText) {
    struct Case {
        PathStyle style;
        const char* path;
        const char* parent;
    };
    const Case cases[] = {
        {kPosix, "/a/b/x.pdf", "/a/b"},
        {kPosix, "/x.pdf", "/"},
        {kPosix, "/a//x.pdf", "/a"},
        {kPosix, "x.pdf", ""},
        {kPosix, "/a\\b.pdf", "/"},
        {kWin, "C:\\a\\x.pdf", "C:\\a"},
        {kWin, "C:\\x.pdf", "C:\\"},
        {kWin, "C:/a/x.pdf", "C:/a"},
        {kWin, "C:x.pdf", "C:"},
        {kWin, "\\\\srv\\share\\x.pdf", "\\\\srv\\share\\"},
        {kWin, "\\\\srv\\share\\d\\x.pdf", "\\\\srv\\share\\d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(style_name(c.style)) + " " + c.path);
        EXPECT_EQ(parent_path(c.path, c.style), QString(c.parent));
    }
}

TEST(CommonPath, ComparesWholeComponents) {
    struct Case {
        PathStyle style;
        QStringList paths;
        // nullopt means there is no shared path at all, which differs from sharing just a root
        // such as "/".
        std::optional<QString> common;
    };
    // Whole components are compared, so "ab" and "abc" share only their parent although the text
    // matches further. Windows rows ignore case, keep the spelling of the first path and return
    // backslashes: "C:/a/b" with "C:\a\c" gives "C:\a". Paths with different anchors, including
    // "C:\a" against the drive-relative "C:a", have nothing in common.
    const Case cases[] = {
        {kPosix, {"/a/b", "/a/b/c"}, "/a/b"},
        {kPosix, {"/docs/ab", "/docs/abc"}, "/docs"},
        {kPosix, {"/x", "/y"}, "/"},
        {kPosix, {"/A/x", "/a/x"}, "/"},
        {kPosix, {"/a/./b//c", "/a/b/c/"}, "/a/b/c"},
        {kPosix, {"/a", "rel/a"}, std::nullopt},
        {kPosix, {"a/b", "a/c"}, "a"},
        {kWin, {"D:\\docs\\ab", "D:\\docs\\abc"}, "D:\\docs"},
        {kWin, {"C:\\Docs\\A", "c:\\docs\\a\\b"}, "C:\\Docs\\A"},
        {kWin, {"C:/a/b", "C:\\a\\c"}, "C:\\a"},
        {kWin, {"C:\\a", "D:\\a"}, std::nullopt},
        {kWin, {"C:\\a", "C:a"}, std::nullopt},
        {kWin, {"\\\\srv\\share\\a", "\\\\SRV\\share\\b"}, "\\\\srv\\share\\"},
        {kPosix, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(style_name(c.style)) + " " + c.paths.join(" | ").toStdString());
        EXPECT_EQ(common_path(c.paths, c.style), c.common);
    }
}

TEST(CommonParentDir, UsesTheFoldersHoldingTheItems) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = QDir::cleanPath(tmp.path());
    // These files must exist before the checks below, because docs/a is counted differently once
    // it is a real folder. It then contributes docs, while docs/a/x.pdf contributes docs/a, and
    // their common path is docs.
    test::write_file(root + "/docs/a/x.pdf", "x");
    test::write_file(root + "/docs/b/c/y.pdf", "x");

    // An existing folder counts by the folder containing it, also with a trailing separator.
    EXPECT_EQ(common_parent_dir({root + "/docs/a", root + "/docs/a/x.pdf"}, kPosix),
              root + "/docs");
    EXPECT_EQ(common_parent_dir({root + "/docs/a/", root + "/docs/a/x.pdf"}, kPosix),
              root + "/docs");
    // Files, existing or not, count by their text parent.
    EXPECT_EQ(common_parent_dir({root + "/docs/a/x.pdf", root + "/docs/b/c/y.pdf"}, kPosix),
              root + "/docs");
    EXPECT_EQ(common_parent_dir({"/gone/a/x.pdf", "/gone/a/y.pdf"}, kPosix), "/gone/a");
    // No common path: the first parent.
    EXPECT_EQ(common_parent_dir({"/a/x.pdf", "rel/y.pdf"}, kPosix), "/a");
    EXPECT_EQ(common_parent_dir({"C:\\a\\x.pdf", "D:\\b\\y.pdf"}, kWin), "C:\\a");

    // Named so that it lives to the end of the test; an unnamed temporary would be destroyed
    // before the next statement. Being declared after tmp, it is also destroyed before the
    // temporary folder.
    const CurrentDir cwd(root + "/docs");
    // With no items the result falls back to the current folder, in native separators. Passing no
    // style uses the default one.
    EXPECT_EQ(common_parent_dir({}), QDir::toNativeSeparators(root + "/docs"));
}

TEST(DefaultOutputFolders, FollowTheListedFiles) {
    struct Case {
        const char* name;
        PathStyle style;
        QStringList items;
        const char* format;  // nullptr: the image tab
        QString expected;
    };
    // When the items share no path, as with two drives, the folder of the first item wins. Roots
    // must not gain a second separator: "C:\" plus the name stays "C:\转换输出_TXT". An empty list
    // yields empty text here, unlike common_parent_dir, which falls back to the current folder.
    const Case cases[] = {
        {"one file", kWin, {"C:\\a\\x.pdf"}, "txt", "C:\\a\\转换输出_TXT"},
        {"one file, pdf", kWin, {"C:\\a\\x.pdf"}, "pdf", "C:\\a\\转换输出_PDF"},
        {"format in any case", kWin, {"C:\\a\\x.pdf"}, "Docx", "C:\\a\\转换输出_DOCX"},
        {"common parent",
         kWin,
         {"D:\\docs\\a\\x.pdf", "D:\\docs\\b\\y.docx"},
         "txt",
         "D:\\docs\\转换输出_TXT"},
        {"drive root", kWin, {"C:\\x.pdf", "C:\\sub\\y.pdf"}, "txt", "C:\\转换输出_TXT"},
        {"two drives", kWin, {"C:\\a\\x.pdf", "D:\\b\\y.pdf"}, "txt", "C:\\a\\转换输出_TXT"},
        {"share",
         kWin,
         {"\\\\srv\\share\\x.pdf", "\\\\srv\\share\\y.pdf"},
         "txt",
         "\\\\srv\\share\\转换输出_TXT"},
        {"images",
         kWin,
         {"E:\\scans\\1.png", "E:\\scans\\2.png"},
         nullptr,
         "E:\\scans\\图片OCR输出_TXT"},
        {"empty list", kWin, {}, "txt", ""},
        {"empty image list", kWin, {}, nullptr, ""},
        {"posix one file", kPosix, {"/home/u/x.pdf"}, "docx", "/home/u/转换输出_DOCX"},
        {"posix root", kPosix, {"/x.pdf"}, "txt", "/转换输出_TXT"},
        {"posix components", kPosix, {"/d/ab/x.pdf", "/d/abc/y.pdf"}, "txt", "/d/转换输出_TXT"},
        {"posix images", kPosix, {"/s/1.png", "/s/t/2.png"}, nullptr, "/s/图片OCR输出_TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder name is composed here and passed in ready-made; the function under test only
        // decides where it goes. Upper-casing turns "Docx" into the suffix DOCX.
        const QString name = c.format ? QStringLiteral("转换输出_") + QString(c.format).toUpper()
                                      : QStringLiteral("图片OCR输出_TXT");
        const QString got = default_output_folder_for(c.items, name, c.style);
        // Qt treats a null QString as equal to an empty one, so the empty-list rows accept either.
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DefaultOutputFolders, UseTheNativeSeparator) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // cleanPath returns forward slashes, so the path is converted back before it serves as the
    // expected prefix; otherwise the comparison would fail on Windows.
    const QString dir = QDir::toNativeSeparators(QDir::cleanPath(tmp.path()));
    const QString file = dir + QDir::separator() + "x.pdf";
    EXPECT_EQ(default_output_folder_for({file}, "转换输出_TXT"),
              dir + QDir::separator() + QString("转换输出_TXT"));
    // Listing the same file twice leaves the common parent unchanged.
    EXPECT_EQ(default_output_folder_for({file, file}, "图片OCR输出_TXT"),
              dir + QDir::separator() + QString("图片OCR输出_TXT"));
}

TEST(FolderFromDrop, ChoosesAnExistingFolderFromTheFirstPath) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = QDir::cleanPath(tmp.path());
    test::write_file(root + "/out/a.pdf", "x");
    const QString out = QDir::toNativeSeparators(root + "/out");
    // The relative row "out/../out/a.pdf" resolves against this folder, so it must be set before
    // the cases run.
    const CurrentDir cwd(root);

    struct Case {
        const char* name;
        QStringList paths;
        std::optional<QString> folder;
    };
    // Only the first path decides: a missing one gives nullopt even if a later path is a valid
    // folder. Empty text needs its own row because resolving it as a relative path could yield the
    // current folder.
    const Case cases[] = {
        {"folder", {root + "/out"}, out},
        {"folder with trailing separator", {root + "/out/"}, out},
        {"file gives its folder", {root + "/out/a.pdf"}, out},
        {"relative to the current folder", {"out/../out/a.pdf"}, out},
        {"first path only", {root + "/missing", root + "/out"}, std::nullopt},
        {"first of several", {root + "/out", root + "/missing"}, out},
        {"missing path", {root + "/out/missing.pdf"}, std::nullopt},
        {"nothing dropped", {}, std::nullopt},
        {"empty text is not the current folder", {""}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps "no folder" distinct from a folder with empty text, so
        // returning an empty string would fail the nullopt rows.
        EXPECT_EQ(folder_from_drop(c.paths), c.folder);
    }
}
