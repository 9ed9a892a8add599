// Both PDF text extractors on LibreOffice-made fixtures, deliberately broken files and the
// corpus of real PDFs.
#include "formats/pdf/pdf_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include "common/errors.h"
#include "common/text.h"
#include "formats/pdf/pdf_text_pages.h"
#include "formats/pdf_extractors.h"
#include "support/test_support.h"

namespace lx {
namespace {

using test::corpus_path;
using test::data_path;
using test::error_of;
using ::testing::HasSubstr;

using test::Extractor;
using test::kExtractors;

TEST(PdfText, JoinDropsEmptyPagesButKeepsWhiteSpaceOnlyPages) {
    EXPECT_EQ(join_page_texts({}), "");
    EXPECT_EQ(join_page_texts({"", ""}), "");
    EXPECT_EQ(join_page_texts({"a\n", "", "b\n"}), "a\n\n\nb\n");
    EXPECT_EQ(join_page_texts({"a", " \n", "b"}), "a\n\n \n\n\nb");
}

TEST(PdfText, BlankMiddlePageGivesPageOneTwoLfsAndPageThree) {
    const QString pdf = data_path("pdf/blank_middle_page.pdf");
    for (const Extractor& x : kExtractors) {
        SCOPED_TRACE(x.name);
        const QStringList pages = x.pages(pdf, nullptr, {});
        ASSERT_EQ(pages.size(), 3);
        EXPECT_TRUE(pages[1].isEmpty()) << pages[1].toStdString();
        EXPECT_THAT(pages[0].toStdString(), HasSubstr("第一页：你好，世界。"));
        EXPECT_THAT(pages[0].toStdString(), HasSubstr("Page one: hello world."));
        EXPECT_THAT(pages[2].toStdString(), HasSubstr("Page three: goodbye."));
        EXPECT_EQ(x.extract(pdf, nullptr), pages[0] + "\n\n" + pages[2]);
    }
    // The layout reader's form is ours: each line ends with exactly one LF.
    EXPECT_EQ(
        read_pdf_pages_by_layout(pdf, nullptr).joined(),
        "第一页：你好，世界。\nPage one: hello world.\n\n\n第三页：再见。\nPage three: goodbye.\n");
}

TEST(PdfText, TwoColumnsComeOutColumnByColumn) {
    const QString pdf = data_path("pdf/two_columns.pdf");
    const QStringList expected = {"Left alpha one",   "Left alpha two", "Left alpha three",
                                  "左栏第四行",       "Right beta one", "Right beta two",
                                  "Right beta three", "右栏第四行"};
    for (const Extractor& x : kExtractors) {
        SCOPED_TRACE(x.name);
        QStringList lines;
        for (const QString& line : split_lines(x.extract(pdf, nullptr))) {
            if (!is_blank(line)) lines.append(line);
        }
        EXPECT_EQ(lines, expected) << lines.join('|').toStdString();
    }
}

TEST(PdfText, PagesWithoutTextLayerGiveEmptyText) {
    for (const QString& pdf :
         {data_path("pdf/scanned.pdf"), corpus_path("pdf/imagemagick-images.pdf"),
          corpus_path("pdf/imagemagick-CCITTFaxDecode.pdf"),
          corpus_path("pdf/grayscale-image.pdf")}) {
        for (const Extractor& x : kExtractors) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(x.name, pdf).toStdString());
            EXPECT_EQ(x.extract(pdf, nullptr), "");
        }
    }
    // A sound PDF without any page has no text either (MuPDF can tell it from a damaged one).
    EXPECT_EQ(extract_pdf_text_by_mupdf(data_path("ocr/no_pages.pdf")), "");
}

// Damaged page trees: MuPDF rebuilds the tree and reads each page once; an entry that holds no
// page is kept as an unreadable page with the reason, and the pages around it are read. The
// layout reader reads what Poppler can reach and says when its tree is damaged.
TEST(PdfText, DamagedPageTreesAreReadPageByPage) {
    struct Case {
        const char* file;
        QStringList mupdf;  // the first line of each page; "" for an unreadable one
        bool layout_damaged;
    };
    const QStringList all = {"Page one 第一页", "Page two 第二页", "Page three 第三页"};
    const Case cases[] = {
        {"three_pages.pdf", all, false},
        {"huge_count.pdf", all, false},  // Poppler finds no page at all and fails
        {"count_too_big.pdf", all, true},
        {"kids_cycle.pdf", all, false},
        {"page_twice.pdf", all, true},
        {"bad_page.pdf", {"Page one 第一页", "", "Page three 第三页"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString pdf = data_path(QStringLiteral("pdf/") + c.file);
        const PageTexts pages = read_pdf_pages_by_mupdf(pdf, nullptr);
        QStringList firsts;
        for (const PageText& page : pages.pages) {
            firsts.append(split_lines(trim_ws(page.text)).value(0));
            EXPECT_EQ(page.problem.isEmpty(), !page.text.isEmpty()) << page.number;
        }
        EXPECT_EQ(firsts, c.mupdf);
        EXPECT_EQ(pages.page_count, 3);
        if (QString(c.file) == "huge_count.pdf") {
            EXPECT_THROW(read_pdf_pages_by_layout(pdf, nullptr), Error);
        } else {
            const PageTexts layout = read_pdf_pages_by_layout(pdf, nullptr);
            EXPECT_EQ(layout.tree_damaged, c.layout_damaged);
            EXPECT_TRUE(layout.joined().contains(QStringLiteral("Page one 第一页")));
        }
    }
    const QList<PageText> bad =
        read_pdf_pages_by_mupdf(data_path("pdf/bad_page.pdf"), nullptr).unreadable();
    ASSERT_EQ(bad.size(), 1);
    EXPECT_EQ(bad.first().number, 2);
    EXPECT_EQ(bad.first().problem, QStringLiteral("页面对象缺失或类型错误"));
}

// The MuPDF reader gives, page for page, what `mutool draw -F txt` prints.
TEST(PdfText, MupdfPagesMatchMutool) {
    if (!test::have_tool("mutool")) GTEST_SKIP() << "mutool not installed";
    const QStringList files = {
        data_path("pdf/blank_middle_page.pdf"),     data_path("pdf/two_columns.pdf"),
        corpus_path("pdf/pdflatex-4-pages.pdf"),    corpus_path("pdf/multicolumn.pdf"),
        corpus_path("pdf/google-doc-document.pdf"), corpus_path("pdf/habibi.pdf"),
        corpus_path("pdf/libreoffice-form.pdf"),    corpus_path("pdf/imagemagick-images.pdf")};
    for (const QString& pdf : files) {
        SCOPED_TRACE(pdf.toStdString());
        int code = -1;
        const QString printed = QString::fromUtf8(
            test::run_tool("mutool", {"draw", "-q", "-F", "txt", "-o", "-", pdf}, &code));
        ASSERT_EQ(code, 0);
        QStringList expected = printed.split(QStringLiteral("\f\n"));
        ASSERT_TRUE(expected.last().isEmpty());
        expected.removeLast();
        EXPECT_EQ(read_pdf_pages_by_mupdf(pdf, nullptr).texts(), expected);
    }
}

// The layout reader sees the same characters as pdftotext, which runs the same analysis, and
// in the same order on pages of one column (pdftotext also joins hyphenated lines, so hyphens
// and white space are left out of the comparison). On pages of columns the blocks are put in
// column order, where pdftotext may read the top of the next column first.
TEST(PdfText, LayoutTextMatchesPdftotextCharacters) {
    if (!test::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
    const auto squeeze = [](const QString& s) {
        QString out;
        for (const QChar c : s) {
            if (!c.isSpace() && c != '-') out.append(c);
        }
        return out;
    };
    const auto sorted = [](QString s) {
        std::sort(s.begin(), s.end());
        return s;
    };
    const struct {
        QString pdf;
        bool same_order;
    } files[] = {{data_path("pdf/two_columns.pdf"), true},
                 {corpus_path("pdf/pdflatex-4-pages.pdf"), true},
                 {corpus_path("pdf/multicolumn.pdf"), false},
                 {corpus_path("pdf/crazyones-pdfa.pdf"), true},
                 {corpus_path("pdf/002-trivial-libre-office-writer.pdf"), true}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.pdf.toStdString());
        const QString printed =
            squeeze(QString::fromUtf8(test::run_tool("pdftotext", {f.pdf, "-"})));
        ASSERT_FALSE(printed.isEmpty());
        const QString ours = squeeze(read_pdf_pages_by_layout(f.pdf, nullptr).joined());
        if (f.same_order) {
            EXPECT_EQ(ours, printed);
        } else {
            EXPECT_EQ(sorted(ours), sorted(printed));
        }
    }
}

TEST(PdfText, BadFilesFailWithAMessageThatSaysWhy) {
    QTemporaryDir tmp;
    const QString text_file = tmp.filePath("notes.pdf");
    test::write_file(text_file, "just some text, no PDF at all\n");
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {data_path("pdf/png_renamed.pdf"), "不是 PDF 文件：文件内容是PNG 图片"},
        {data_path("pdf/empty.pdf"), "文件是空的"},
        {text_file, "不是 PDF 文件"},
        {tmp.filePath("missing.pdf"), "文件不存在"},
        {tmp.path(), "文件夹"},
        {data_path("pdf/truncated.pdf"), "PDF 文件已损坏"},
        {data_path("pdf/user_password.pdf"), "PDF 文件有密码保护"},
        {corpus_path("pdf/libreoffice-writer-password.pdf"), "PDF 文件有密码保护"},
    };
    for (const auto& c : cases) {
        for (const Extractor& x : kExtractors) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(x.name, c.path).toStdString());
            const QString message = error_of([&] { x.extract(c.path, nullptr); });
            EXPECT_THAT(message.toStdString(), HasSubstr(c.says));
        }
    }
}

// Cut anywhere, a PDF either still reads (the readers rebuild what they can) or fails: it is
// never passed off as a PDF without text.
TEST(PdfText, TruncatedFilesNeverLookBlank) {
    const QByteArray whole = test::read_file(data_path("pdf/three_pages.pdf"));
    ASSERT_FALSE(whole.isEmpty());
    QTemporaryDir tmp;
    for (const double fraction : {0.02, 0.1, 0.3, 0.5, 0.7, 0.9, 0.97, 0.995}) {
        const QString path = tmp.filePath(QStringLiteral("cut_%1.pdf").arg(fraction));
        test::write_file(path, whole.left(static_cast<qsizetype>(whole.size() * fraction)));
        for (const Extractor& x : kExtractors) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(x.name).arg(fraction).toStdString());
            try {
                EXPECT_FALSE(is_blank(x.extract(path, nullptr)));
            } catch (const Error& e) {
                EXPECT_FALSE(e.message().isEmpty());
            }
        }
    }
}

TEST(PdfText, RepairableAndOwnerOnlyEncryptedFilesReadNormally) {
    for (const Extractor& x : kExtractors) {
        SCOPED_TRACE(x.name);
        const QString expected = x.extract(data_path("pdf/three_pages.pdf"), nullptr);
        EXPECT_THAT(expected.toStdString(), HasSubstr("Page three 第三页"));
        EXPECT_EQ(x.extract(data_path("pdf/broken_xref.pdf"), nullptr), expected);
        EXPECT_EQ(x.extract(data_path("pdf/owner_password_only.pdf"), nullptr), expected);
    }
}

// Every real PDF of the corpus reads or fails with a message; a few known texts come out.
TEST(PdfText, CorpusPdfsReadOrFailPlainly) {
    const QDir dir(corpus_path("pdf"));
    const QStringList names = dir.entryList({"*.pdf"}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 10);
    for (const QString& name : names) {
        for (const Extractor& x : kExtractors) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(x.name, name).toStdString());
            try {
                x.extract(dir.filePath(name), nullptr);
                EXPECT_NE(name, "libreoffice-writer-password.pdf");
            } catch (const Error& e) {
                EXPECT_EQ(name, "libreoffice-writer-password.pdf") << e.what();
            }
        }
    }
    const struct {
        const char* file;
        const char* text;
    } known[] = {
        {"pdflatex-4-pages.pdf", "Hello, here is some text without a meaning."},
        {"google-doc-document.pdf", "Beautiful is better than ugly."},
        {"crazyones-pdfa.pdf", "The Crazy Ones"},
        {"002-trivial-libre-office-writer.pdf", "Lorem ipsum dolor sit amet"},
        {"multicolumn.pdf", "Two-Column Document with Lorem Ipsum"},
    };
    for (const auto& k : known) {
        for (const Extractor& x : kExtractors) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(x.name, k.file).toStdString());
            EXPECT_THAT(x.extract(dir.filePath(k.file), nullptr).toStdString(), HasSubstr(k.text));
        }
    }
}

}  // namespace
}  // namespace lx
