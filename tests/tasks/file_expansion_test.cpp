#include "tasks/file_expansion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/test_support.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace lx;
using lx::test::CurrentDir;

namespace {

class FileExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        root_ = QDir::cleanPath(tmp_.path()) + "/tree";
    }

    // Creates an empty file (and its folders) under the tree; returns its native path.
    QString touch(const QString& relative) {
        const QString path = root_ + "/" + relative;
        test::write_file(path, "x");
        return native(relative);
    }
    QString native(const QString& relative) const {
        return QDir::toNativeSeparators(root_ + (relative.isEmpty() ? "" : "/" + relative));
    }

    QTemporaryDir tmp_;
    QString root_;
};

}  // namespace

// One rule for extensions everywhere: the one output names use, where ".pdf" has none.
TEST(Extensions, AreTheFileNamesExtension) {
    struct Case {
        const char* path;
        bool document;
        bool image;
    };
    const Case cases[] = {
        {"/d/A.PDF", true, false},   {"/d/b.Docx", true, false}, {"/d/c.txt.bak", false, false},
        {"/d/old.DOC", true, false}, {"/d/x.TIFF", false, true}, {"/d/y.jpeg", false, true},
        {"/d/z.WebP", false, true},  {"/d/pdf", false, false},   {"/d/scan.tif.txt", true, false},
        {"/d/noext", false, false},  {"/d/.pdf", false, false},  {"/d/..PNG", false, false},
        {"/d/.x.pdf", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(has_extension(c.path, document_extensions()), c.document);
        EXPECT_EQ(has_extension(c.path, image_extensions()), c.image);
    }
}

TEST_F(FileExpansion, WalksTopDownFilesBeforeSubFolders) {
    const QString a = touch("A.PDF");
    const QString b = touch("b.Docx");
    touch("c.txt.bak");
    touch("picture.png");
    const QString hidden = touch(".notes.txt");
    const QString d = touch("sub/d.txt");
    const QString e = touch("sub/deeper/e.doc");
    const QString f = touch("sub/z.pdf");
    const QString g = touch("other/g.pdf");

    const QStringList found = iter_files_from_paths({native("")}, document_extensions());
    ASSERT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>({a, b, hidden, d, e, f, g}));

    // The files of a folder come before anything in its sub-folders, and each sub-folder's
    // tree is listed in one piece.
    const auto pos = [&](const QString& p) { return found.indexOf(p); };
    for (const QString& top : {a, b, hidden}) {
        for (const QString& below : {d, e, f, g}) EXPECT_LT(pos(top), pos(below));
    }
    EXPECT_LT(pos(d), pos(e));
    EXPECT_LT(pos(f), pos(e));
    const bool sub_first = pos(d) < pos(g);
    for (const QString& in_sub : {d, e, f}) EXPECT_EQ(pos(in_sub) < pos(g), sub_first);
}

// Each folder's files, and then its sub-folders, come in natural name order whatever order
// the file system lists them in: the pages of a merged PDF follow the names.
TEST_F(FileExpansion, ListsEachFolderInNaturalNameOrder) {
    struct Case {
        const char* name;
        QStringList sorted;  // created in reverse
    };
    const Case cases[] = {
        {"numbers of different lengths",
         {"img1.png", "img2.png", "img7.png", "img10.png", "img11.png", "img100.png"}},
        {"leading zeros", {"scan001.png", "scan002.png", "scan010.png", "scan099.png"}},
        {"letter case ignored", {"a1.png", "B1.png", "c1.png"}},
        {"equal under the collation, then by code units", {"IMG1.png", "img01.png", "img1.png"}},
        {"a number inside the name", {"p2-3.png", "p2-10.png", "p10-1.png"}},
        {"Chinese by pinyin, before Latin", {"第2页.png", "第10页.png", "附录.png", "a.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (qsizetype i = c.sorted.size(); i > 0; --i) {
            test::write_file(dir.filePath(c.sorted[i - 1]), "x");
        }
        QStringList names;
        for (const QString& p : iter_files_from_paths({dir.path()}, image_extensions())) {
            names.append(QFileInfo(p).fileName());
        }
        EXPECT_EQ(names, c.sorted);
    }
    // Sub-folders too: "part2" is walked before "part10".
    const QString late = touch("part10/a.txt");
    const QString early = touch("part2/b.txt");
    const QString top = touch("z.txt");
    EXPECT_EQ(iter_files_from_paths({native("")}, document_extensions()),
              QStringList({top, early, late}));
}

#ifdef Q_OS_UNIX
TEST_F(FileExpansion, DoesNotFollowLinksToFoldersInsideTheWalk) {
    const QString kept = touch("a.pdf");
    const QString outside = QDir::cleanPath(tmp_.path()) + "/outside";
    test::write_file(outside + "/hidden.pdf", "x");
    test::write_file(outside + "/target.txt", "x");
    ASSERT_TRUE(QFile::link(outside, root_ + "/linked"));
    ASSERT_TRUE(QFile::link(outside + "/target.txt", root_ + "/file-link.txt"));
    ASSERT_TRUE(QFile::link(root_ + "/missing.pdf", root_ + "/dangling.pdf"));
    ASSERT_EQ(mkfifo(QFile::encodeName(root_ + "/pipe.txt").constData(), 0600), 0);

    // A link to a file is a file; a dangling link and a FIFO have nothing to read.
    QStringList found = iter_files_from_paths({root_}, document_extensions());
    found.sort();
    EXPECT_EQ(found, QStringList({kept, root_ + "/file-link.txt"}));

    // Given directly, a link to a folder is walked like the folder itself.
    EXPECT_EQ(iter_files_from_paths({root_ + "/linked/"}, {".pdf"}),
              QStringList({root_ + "/linked/hidden.pdf"}));
}

// Unreadable folders are passed over. Root reads everything, so as root the walk runs with the
// effective user "nobody".
TEST_F(FileExpansion, SkipsUnreadableFoldersSilently) {
    const QString readable = touch("ok/a.pdf");
    touch("locked/b.pdf");
    const QString after = touch("zzz/c.pdf");
    for (const QString& dir : {tmp_.path(), root_, root_ + "/ok", root_ + "/zzz"}) {
        ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), 0755), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(root_ + "/locked").constData(), 0), 0);

    const bool as_root = geteuid() == 0;
    if (as_root && seteuid(65534) != 0) GTEST_SKIP() << "cannot drop root rights";
    QStringList found = iter_files_from_paths({root_}, {".pdf"});
    const QStringList locked_alone = iter_files_from_paths({root_ + "/locked"}, {".pdf"});
    const int restored = as_root ? seteuid(0) : 0;
    ASSERT_EQ(restored, 0);
    chmod(QFile::encodeName(root_ + "/locked").constData(), 0755);

    found.sort();
    EXPECT_EQ(found, QStringList({readable, after}));
    EXPECT_TRUE(locked_alone.isEmpty());
}
#endif

TEST_F(FileExpansion, NormalisesAbsolutePathsAndDropsWhatDoesNotMatch) {
    const QString a = touch("sub/a.pdf");
    const QString b = touch("b.txt");
    touch("c.bak");
    const CurrentDir cwd(root_);

    const QStringList input{"",      "sub/./a.pdf", "sub//../sub/a.pdf",    "missing.pdf",
                            "c.bak", "./b.txt",     root_ + "/sub/../b.txt"};
    EXPECT_EQ(iter_files_from_paths(input, document_extensions()), QStringList({a, b}));
#ifndef Q_OS_WIN
    // ".." above the root stays at the root, so the same file is not listed twice.
    const QString climbing = "/.." + QString("/..").repeated(3) + root_ + "/sub/a.pdf";
    EXPECT_EQ(iter_files_from_paths({a, climbing}, document_extensions()), QStringList({a}));
    EXPECT_EQ(absolute_normalised_path("/.."), "/");
#endif
}

TEST_F(FileExpansion, KeepsTheFirstOccurrenceOfRepeats) {
    const QString a = touch("a.pdf");
    const QString b = touch("sub/b.pdf");
    EXPECT_EQ(iter_files_from_paths({b, native(""), a, native(""), b}, {".pdf"}),
              QStringList({b, a}));
}

TEST(AppendNewPaths, AppendsOnlyTextsNotYetListedAndReportsThem) {
    QStringList list{"/a.pdf", "/b.pdf"};
    EXPECT_EQ(append_new_paths(list, {"/b.pdf", "/c.pdf", "/C.pdf", "/c.pdf"}),
              QStringList({"/c.pdf", "/C.pdf"}));
    EXPECT_EQ(list, QStringList({"/a.pdf", "/b.pdf", "/c.pdf", "/C.pdf"}));
    EXPECT_TRUE(append_new_paths(list, {"/a.pdf", "/C.pdf"}).isEmpty());

    // Exact comparison: Windows spellings that differ only in case are two entries.
    QStringList win{"C:\\Docs\\a.pdf"};
    EXPECT_EQ(append_new_paths(win, {"c:\\docs\\a.pdf"}), QStringList({"c:\\docs\\a.pdf"}));
}

#ifdef Q_OS_WIN
TEST_F(FileExpansion, UsesBackslashesOnWindows) {
    const QString a = touch("sub/a.pdf");
    const QStringList found = iter_files_from_paths({root_ + "/sub//a.pdf", root_}, {".pdf"});
    EXPECT_EQ(found, QStringList({a}));
    EXPECT_FALSE(found.front().contains('/'));
}
#endif

// A second run over a folder must not take the program's earlier outputs as inputs. Each row
// is a file under the tree and whether the walk takes it.
TEST_F(FileExpansion, PassesOverTheProgramsOwnOutputFolders) {
    const struct {
        const char* file;
        bool taken;
    } rows[] = {
        {"报告.docx", true},
        {"旧.DOC", true},
        {"转换输出_TXT/报告.txt", false},
        {"转换输出_DOCX/a.docx", false},
        {"转换输出_PDF/a.pdf", false},
        {"图片OCR输出_TXT/scan.txt", false},
        {"图片OCR输出_PDF/photo.pdf", false},  // the image tab's searchable PDFs
        {"sub/转换输出_TXT/deep.txt", false},
        {"报告_images/notes.txt", false},  // beside 报告.docx
        {"旧_images/notes.txt", false},    // beside 旧.DOC
        {"无关_images/notes.txt", true},   // no Word file of that name here
        {"sub/报告_images/notes.txt", true},
        {"转换输出_txt/lower.txt", true},  // not a name the program writes
        {"转换输出_TXT.txt", true},        // a file, not a folder
    };
    QStringList expected;
    for (const auto& row : rows) {
        const QString path = touch(QString::fromUtf8(row.file));
        if (row.taken) expected.append(path);
    }
    QList<PassedOverFolder> passed_over;
    QStringList found =
        iter_files_from_paths({native("")}, document_extensions(), nullptr, &passed_over);
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
    // Each folder passed over is named, with the files it holds.
    QStringList named;
    for (const PassedOverFolder& f : passed_over) {
        named << QStringLiteral("%1 %2").arg(QDir::fromNativeSeparators(f.path)).arg(f.files);
    }
    named.sort();
    QStringList want_named;
    for (const char* folder : {"转换输出_TXT", "转换输出_DOCX", "转换输出_PDF", "图片OCR输出_TXT",
                               "图片OCR输出_PDF", "sub/转换输出_TXT", "报告_images", "旧_images"}) {
        want_named << QDir::fromNativeSeparators(native(QString::fromUtf8(folder))) + " 1";
    }
    want_named.sort();
    EXPECT_EQ(named, want_named);

    // Given directly, an output folder is still taken.
    EXPECT_EQ(iter_files_from_paths({native("转换输出_TXT"), native("报告_images")},
                                    document_extensions()),
              QStringList({native("转换输出_TXT/报告.txt"), native("报告_images/notes.txt")}));
}
