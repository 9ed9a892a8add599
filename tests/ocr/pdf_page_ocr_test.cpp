#include "ocr/pdf_page_ocr.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/errors.h"
#include "common/page_texts.h"
#include "formats/images/image.h"
#include "ocr/ocr_test_tools.h"
#include "ocr/page_ocr_dpi.h"
#include "ocr/page_render_limit.h"
#include "support/test_support.h"

using lx::ToolPaths;
using lx::test::data_path;
using lx::test::error_of;
using lx::test::FakeTesseract;
using lx::test::real_tools;
using lx::test::tools_of;

namespace {

using OcrFn = lx::PageTexts (*)(const lx::OcrRun&, const QString&, const QString&,
                                std::optional<int>, const lx::StopFlag*, const QList<int>&);

// One of the batch's two page loops, its pages joined into the document's text.
struct OcrPath {
    const char* name;
    OcrFn pages;

    QString run(const lx::OcrRun& run, const QString& file, const QString& lang,
                std::optional<int> dpi, const lx::StopFlag* stop = nullptr) const {
        return pages(run, file, lang, dpi, stop, {}).joined();
    }
    QString run(const ToolPaths& tools, const QString& file, const QString& lang,
                std::optional<int> dpi, const lx::StopFlag* stop = nullptr) const {
        return run(lx::OcrRun{.tools = tools}, file, lang, dpi, stop);
    }
};

const OcrPath kPaths[] = {{"mupdf", &lx::ocr_pdf_pages_by_mupdf},
                          {"poppler", &lx::ocr_pdf_pages_by_poppler}};
const OcrPath& kMupdf = kPaths[0];
const OcrPath& kPoppler = kPaths[1];

const char kWritesText[] = "printf 'text\\n' > \"$2.txt\"";

QString pdf(const char* name) {
    return data_path(QStringLiteral("ocr/") + name);
}

TEST(PdfPageOcr, EffectiveResolution) {
    const std::pair<std::optional<int>, int> cases[] = {
        {std::nullopt, 200}, {0, 200}, {50, 72}, {71, 72}, {72, 72}, {-5, 72}, {600, 600}};
    for (const auto& [dpi, expected] : cases) {
        EXPECT_EQ(lx::effective_ocr_dpi(dpi), expected) << dpi.value_or(-999);
    }
}

// Pages within the pixel cap keep the asked resolution; larger ones get the largest whole DPI
// within 100 million pixels and 32767 a side.
TEST(PdfPageOcr, FittingResolution) {
    struct Case {
        QSizeF points;
        int dpi, expected;
    };
    const Case cases[] = {
        {{612, 792}, 600, 600},           // US Letter: 5101 x 6601 pixels
        {{595.276, 841.89}, 1200, 1016},  // A4: 8402 x 11882
        {{72, 36000}, 200, 65},           // 1 x 500 inches: 32501 pixels long
        {{14400, 14400}, 72, 49},         // 200 x 200 inches
        {{}, 300, 300},                   // no size known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.width());
        EXPECT_EQ(lx::fitting_render_dpi(c.points, c.dpi), c.expected);
    }
}

// Small pages are raised to about 2000 pixels on their longest side, never past their picture's
// own resolution or 1200 dpi, never below the setting.
TEST(PdfPageOcr, SmallPagesAreRenderedFiner) {
    struct Case {
        int dpi;
        double long_side_pt, image_dpi;
        int expected;
    };
    const Case cases[] = {
        {200, 122.4, 1200, 1176},  // a 1.7-inch label scanned at 1200 dpi
        {200, 122.4, 2400, 1176}, {200, 122.4, 300, 300}, {200, 842, 300, 200},  // A4
        {200, 72, 100, 200},      {300, 36, 0, 1200},     {600, 122.4, 300, 600}, {200, 0, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " " << c.long_side_pt << " " << c.image_dpi);
        EXPECT_EQ(lx::raised_ocr_dpi(c.dpi, c.long_side_pt, c.image_dpi), c.expected);
    }
    const QMap<int, int> dpis = lx::raised_ocr_dpis(pdf("label.pdf"), 200);
    EXPECT_EQ(dpis.value(1), 1180);  // 122 x 86 points, its picture about 1200 dpi
    EXPECT_EQ(lx::raised_ocr_dpis(pdf("tiny.pdf"), 72).value(1), 100);  // its picture's 100 dpi
    EXPECT_EQ(lx::raised_ocr_dpis(pdf("scan3.pdf"), 200, {2}).keys(), QList<int>{2});
}

// The one rule from a raised DPI to the one a page is rendered at: kept while the page fits the
// pixel caps, lowered (and said) past them.
TEST(PdfPageOcr, PagesPastThePixelCapsAreRenderedCoarser) {
    bool capped = true;
    EXPECT_EQ(lx::page_ocr_dpi(200, QSizeF(595, 842), &capped), 200);  // A4
    EXPECT_FALSE(capped);
    const int poster = lx::page_ocr_dpi(200, QSizeF(14400, 14400), &capped);
    EXPECT_TRUE(capped);
    EXPECT_LT(poster, 200);
    EXPECT_GT(poster, 0);
    // One recognition's pixel budget: A4 at 300 dpi is within it; A4 at 400 dpi, A3 at 300 dpi
    // and the poster are rendered at the finest resolution within it; a page past it even at
    // 1 DPI is read at 1 DPI, not refused.
    struct Case {
        QSizeF points;
        int dpi, expected;
    };
    const Case cases[] = {{{595, 842}, 300, 300},
                          {{595, 842}, 400, 321},
                          {{842, 1191}, 300, 227},
                          {{14400, 14400}, 200, 15},
                          {{252000, 252000}, 200, 1}};  // 3500 inches: over it even at 1 DPI
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.width());
        const int dpi = lx::page_ocr_dpi(c.dpi, c.points, &capped);
        EXPECT_EQ(dpi, c.expected);
        EXPECT_EQ(capped, c.expected < c.dpi);
        const QSize px = lx::rendered_page_size(c.points, dpi);
        EXPECT_LE(qint64(px.width()) * px.height(),
                  dpi > 1 ? lx::kOcrPixelBudget : lx::kMaxImagePixels);
    }
}

// The label's eight lines of 2.5-point text: at 200 dpi Tesseract reads almost none of its
// words; rendered finer, nearly all (both paths).
TEST(PdfPageOcr, ASmallLabelIsReadWhole) {
    const ToolPaths tools = real_tools();
    const QString label = QStringLiteral(
        "LOT 4821 EXP 2027 BATCH A7 QTY 250 STORE BELOW 25C MADE IN SUZHOU CHINA "
        "REF 88-314 NET 5KG KEEP AWAY FROM LIGHT HANDLE WITH CARE SERIAL 7731-0042 "
        "GRADE B PACKED 12 MAY 2026");
    const QStringList words = label.split(' ');
    for (const OcrPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        const QStringList read =
            path.run(tools, pdf("label.pdf"), QStringLiteral("eng"), 200, nullptr)
                .simplified()
                .split(' ');
        int found = 0;
        for (const QString& w : words) found += read.contains(w) ? 1 : 0;
        EXPECT_GE(found, words.size() * 9 / 10) << read.join(' ').toStdString();
    }
}

TEST(PdfPageOcr, JoinsNonEmptyPagesWithOneEmptyLine) {
    EXPECT_EQ(lx::join_page_texts({"a", "", "b", "", ""}), QStringLiteral("a\n\nb"));
    EXPECT_EQ(lx::join_page_texts({"", ""}), QString());
}

// Pages whose scanned image lies turned read badly as they are; they are read again upright.
TEST(PdfPageOcr, TurnedScannedPagesAreReadUpright) {
    const ToolPaths tools = real_tools();
    for (const OcrPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        const QString text =
            path.run(tools, pdf("turned_pages.pdf"), QStringLiteral("eng"), 150, nullptr);
        EXPECT_TRUE(text.contains(QStringLiteral("The quick brown fox jumps over the lazy dog.")))
            << text.toStdString();
        for (const char* line : {"turned by 180 degrees", "turned by 270 degrees"}) {
            EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
        }
    }
}

// Both paths, with the real Tesseract: the blank middle page leaves no trace.
TEST(PdfPageOcr, ReadsAScannedPdfWithABlankPage) {
    const ToolPaths tools = real_tools();
    for (const OcrPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        EXPECT_EQ(path.run(tools, pdf("scan3.pdf"), QStringLiteral("eng"), std::nullopt, nullptr),
                  QStringLiteral("FIRST PAGE ALPHA\n\nTHIRD PAGE GAMMA"));
    }
}

// Pages are rendered at the effective resolution, and Tesseract is told the same one. The
// page is 1 x 0.5 inch, so the image is R x R/2 pixels; a small page is rendered finer, up to
// its picture's own 100 dpi, so the 72 of a setting of 50 becomes 100.
TEST(PdfPageOcr, RendersAndTellsTesseractTheEffectiveResolution) {
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, QStringLiteral("/usr/bin"));
    const std::pair<std::optional<int>, int> cases[] = {
        {std::nullopt, 200}, {0, 200}, {50, 100}, {600, 600}};
    for (const OcrPath& path : kPaths) {
        for (const auto& [dpi, r] : cases) {
            SCOPED_TRACE(std::string(path.name) + " " + std::to_string(dpi.value_or(-1)));
            EXPECT_EQ(path.run(tools, pdf("tiny.pdf"), QStringLiteral("eng"), dpi, nullptr),
                      QStringLiteral("text"));
            EXPECT_EQ(fake.args().mid(2), (QStringList{"-l", "eng", "--dpi", QString::number(r)}));
            const lx::Image seen = lx::Image::open_file(fake.seen_image());
            EXPECT_EQ(seen.width(), r);
            EXPECT_EQ(seen.height(), r / 2);
            // Tesseract reads the page where it was rendered, not a copy beside its outputs.
            EXPECT_NE(QFileInfo(fake.args()[0]).fileName(), QStringLiteral("in.png"));
            EXPECT_NE(QFileInfo(fake.args()[0]).path(), QFileInfo(fake.args()[1]).path());
        }
    }
}

TEST(PdfPageOcr, StopFlagSetBeforeTheCall) {
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, QStringLiteral("/usr/bin"));
    lx::StopFlag stop;
    stop.set();
    for (const OcrPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        EXPECT_EQ(path.run(tools, pdf("scan3.pdf"), QStringLiteral("eng"), std::nullopt, &stop),
                  QString());
    }
    EXPECT_EQ(fake.calls(), 0);
    // MuPDF opens the document before its first test of the flag; Poppler renders nothing.
    QTemporaryDir tmp;
    const QString junk = tmp.filePath(QStringLiteral("junk.pdf"));
    lx::test::write_file(junk, "not a pdf");
    EXPECT_THROW(kMupdf.run(tools, junk, QStringLiteral("eng"), 0, &stop), lx::Error);
    EXPECT_EQ(kPoppler.run(tools, junk, QStringLiteral("eng"), 0, &stop), QString());
}

// Tesseract failing on every page fails the document on both paths (never an empty text), with
// the first page's message.
TEST(PdfPageOcr, TesseractFailingOnEveryPage) {
    FakeTesseract fake(QStringLiteral("echo 'page broke' >&2; exit 1"));
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, QStringLiteral("/usr/bin"));
    for (const OcrPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        EXPECT_EQ(error_of([&] { path.run(tools, pdf("scan3.pdf"), "eng", 100, nullptr); }),
                  QStringLiteral("page broke"));
    }
    EXPECT_EQ(fake.calls(), 3 + 3);
}

// A page that cannot be read is kept empty with its reason, and the other pages are read. The
// second entry of this page tree is no page object: MuPDF names it (Poppler's own walk skips
// the entry and pdftoppm still renders three pages).
TEST(PdfPageOcr, AnUnreadablePageIsSkipped) {
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, QStringLiteral("/usr/bin"));
    const lx::PageTexts pages = lx::ocr_pdf_pages_by_mupdf(
        {.tools = tools}, data_path(QStringLiteral("pdf/bad_page.pdf")), "eng", 72, nullptr, {});
    EXPECT_EQ(pages.joined(), QStringLiteral("text\n\ntext"));
    EXPECT_EQ(pages.page_count, 3);
    const QList<lx::PageText> bad = pages.unreadable();
    ASSERT_EQ(bad.size(), 1);
    EXPECT_EQ(bad.first().number, 2);
    EXPECT_EQ(bad.first().problem, QStringLiteral("页面对象缺失或类型错误"));
}

TEST(PdfPageOcr, APdfWithoutPagesGivesEmptyText) {
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, QStringLiteral("/usr/bin"));
    for (const OcrPath& path : kPaths) {
        SCOPED_TRACE(path.name);
        EXPECT_EQ(path.run(tools, pdf("no_pages.pdf"), QStringLiteral("eng"), 0, nullptr),
                  QString());
    }
    EXPECT_EQ(fake.calls(), 0);
}

// What is not a readable PDF fails on both paths with a message that says why, and no path
// leaves a scratch folder or page image behind, whether it succeeded or failed.
TEST(PdfPageOcr, UnreadablePdfsFailReadablyAndNothingIsLeftBehind) {
    const lx::test::PrivateTempFolder temp;
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, QStringLiteral("/usr/bin"));
    QTemporaryDir tmp;
    const QString text = tmp.filePath(QStringLiteral("text.pdf"));
    lx::test::write_file(text, "Plain text with a .pdf name.\n");
    // The first 200 bytes of a real PDF: readers "repair" it into a document without pages.
    const QString truncated = tmp.filePath(QStringLiteral("truncated.pdf"));
    lx::test::write_file(truncated, lx::test::read_file(pdf("scan3.pdf")).left(200));
    const std::pair<QString, QString> cases[] = {
        {text, QStringLiteral("不是 PDF 文件")},
        {lx::test::corpus_path(QStringLiteral("pdf/libreoffice-writer-password.pdf")),
         QStringLiteral("PDF 文件有密码保护")},
        {tmp.filePath(QStringLiteral("missing.pdf")), QStringLiteral("文件不存在")},
        {truncated, QString()},  // worded by each reader
    };
    for (const OcrPath& path : kPaths) {
        for (const auto& [file, message] : cases) {
            SCOPED_TRACE(std::string(path.name) + " " + file.toStdString());
            const QString got = error_of([&] { path.run(tools, file, "eng", 72, nullptr); });
            EXPECT_TRUE(got.startsWith(message)) << got.toStdString();
            EXPECT_TRUE(got.contains(QFileInfo(file).fileName())) << got.toStdString();
        }
        EXPECT_EQ(path.run(tools, pdf("scan3.pdf"), "eng", 72, nullptr),
                  QStringLiteral("text\n\ntext\n\ntext"));
    }
    EXPECT_EQ(fake.calls(), 6);
    EXPECT_EQ(temp.entries({QStringLiteral("lx*")}), QStringList());
}

TEST(PdfPageOcr, WithoutTesseractOrPoppler) {
    QTemporaryDir no_tools;
    {
        const ToolPaths tools = tools_of(std::nullopt, std::nullopt, QStringLiteral("/usr/bin"));
        for (const OcrPath& path : kPaths) {
            EXPECT_TRUE(error_of([&] {
                            path.run(tools, pdf("scan3.pdf"), "eng", 0, nullptr);
                        }).startsWith(QStringLiteral("未找到 Tesseract。")));
        }
    }
    FakeTesseract fake(kWritesText);
    const ToolPaths tools = tools_of(fake.path(), std::nullopt, no_tools.path());
    const QString message = error_of([&] { kPoppler.run(tools, pdf("scan3.pdf"), "eng", 0); });
    EXPECT_TRUE(message.contains(QStringLiteral("Poppler"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("POPLER_BIN"))) << message.toStdString();
}

// A page past the pixel cap at the asked resolution is rendered at the largest resolution that
// fits, which Tesseract is told and the caller hears of. MuPDF lays a /UserUnit page out at its
// box times the unit, pdftoppm at its box. A page too large even at 1 DPI fails. (Before, MuPDF
// reserved gigabytes for such pages, and pdftoppm wrote a 1x1 image that read as an empty page.)
TEST(PdfPageOcr, APageTooLargeIsRenderedAtTheLargestResolutionThatFits) {
    FakeTesseract fake(kWritesText);
    QTemporaryDir tmp;
    const QString poster = tmp.filePath(QStringLiteral("200in.pdf"));
    lx::test::write_file(poster, lx::test::blank_page_pdf(14400, 14400));
    const QString unit = tmp.filePath(QStringLiteral("userunit.pdf"));
    lx::test::write_file(unit, lx::test::blank_page_pdf(1440, 1440, 10));
    struct Case {
        QString file;
        const OcrPath& path;
        int dpi;  // rendered at
    };
    const Case cases[] = {
        {poster, kPaths[0], 15},  // within the 10 Mpx a recognition gets
        {poster, kPaths[1], 15},
        {unit, kPaths[0], 15},
        {unit, kPaths[1], 158},  // 20 inches: 4001 pixels a side at 200 DPI
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.name) + " " + c.file.toStdString());
        lx::OcrRun run{.tools = tools_of(fake.path(), std::nullopt, QStringLiteral("/usr/bin"))};
        QList<std::pair<int, int>> heard;
        run.on_page_reduced = [&](int number, int dpi) { heard.append({number, dpi}); };
        EXPECT_EQ(c.path.run(run, c.file, QStringLiteral("eng"), 200, nullptr),
                  QStringLiteral("text"));
        using Heard = QList<std::pair<int, int>>;
        const Heard expected = c.dpi == 200 ? Heard() : Heard{{1, c.dpi}};
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(fake.args().mid(2), (QStringList{"-l", "eng", "--dpi", QString::number(c.dpi)}));
        const QSize seen = lx::image_header_size(lx::test::read_file(fake.seen_image()));
        EXPECT_LE(qint64(seen.width()) * seen.height(), lx::kOcrPixelBudget);
        EXPECT_GE(seen.width(), c.dpi * 20 - 1);
    }
    const QString huge = tmp.filePath(QStringLiteral("huge.pdf"));
    lx::test::write_file(huge, lx::test::blank_page_pdf(14400, 14400, 75000));
    EXPECT_TRUE(error_of([&] {
                    kMupdf.run(tools_of(fake.path()), huge, "eng", 200, nullptr);
                }).startsWith(QStringLiteral("页面过大：")));
}

// A page whose Tesseract run dies is read by a second run. When both die the page is unreadable
// with the reason, and the other pages are still read. The stand-in dies on the given calls and
// otherwise hands over to the real Tesseract.
TEST(PdfPageOcr, APageWhoseRecognitionDiesIsTriedOnceMore) {
    struct Case {
        const char* dying_calls;
        QString text;
        QList<int> unreadable;
        int calls;
    };
    const Case cases[] = {
        {"1", QStringLiteral("FIRST PAGE ALPHA\n\nTHIRD PAGE GAMMA"), {}, 4},
        {"1|2", QStringLiteral("THIRD PAGE GAMMA"), {1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dying_calls);
        FakeTesseract fake(QStringLiteral("case \"$(cat \"$(dirname \"$0\")/calls\")\" in %1) "
                                          "kill -9 $$;; esac\nexec /usr/bin/tesseract \"$@\"")
                               .arg(QLatin1String(c.dying_calls)));
        const lx::PageTexts pages =
            lx::ocr_pdf_pages_by_mupdf({.tools = tools_of(fake.path())}, pdf("scan3.pdf"),
                                       QStringLiteral("eng"), std::nullopt, nullptr);
        EXPECT_EQ(pages.joined(), c.text);
        QList<int> unreadable;
        for (const lx::PageText& page : pages.unreadable()) {
            unreadable.append(page.number);
            EXPECT_EQ(page.problem, QStringLiteral("Tesseract 异常终止（信号 9），重试一次仍失败"));
        }
        EXPECT_EQ(unreadable, c.unreadable);
        EXPECT_EQ(fake.calls(), c.calls);
    }
}

}  // namespace
