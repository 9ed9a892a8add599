// Scans and mixed PDFs to searchable PDFs with the real Tesseract and qpdf: the output looks
// exactly like the input (same pages, sizes, images and pixels) and holds the OCR text.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPointF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <iostream>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "common/text.h"
#include "engine/batch_test_support.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using namespace lx::test;

namespace {

QString pdf_text(const QString& pdf, int page = 0) {
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return QString::fromUtf8(run_tool("pdftotext", args << pdf << "-"));
}

// The words of a text, one space between them.
QString words(const QString& text) {
    return text.simplified();
}

// "Page N size/rot" lines of pdfinfo for every page.
QStringList page_geometry(const QString& pdf) {
    const QString info = QString::fromUtf8(run_tool("pdfinfo", {"-f", "1", "-l", "999", pdf}));
    QStringList lines;
    for (const QString& line : info.split('\n')) {
        if (line.contains(QRegularExpression("^Page +\\d+ (size|rot):"))) lines << line;
    }
    return lines;
}

// pdfimages -list without its object number columns.
QStringList image_list(const QString& pdf) {
    QStringList rows;
    for (const QString& line :
         QString::fromUtf8(run_tool("pdfimages", {"-list", pdf})).split('\n')) {
        QStringList cells = line.split(' ', Qt::SkipEmptyParts);
        if (cells.size() < 16 || cells[0] == "page") continue;
        cells.remove(10, 2);
        rows << cells.join(' ');
    }
    return rows;
}

// Page `page` rendered in grey at 50 DPI, as PGM bytes.
QByteArray render(const QString& pdf, int page, const QString& prefix) {
    run_tool("pdftoppm", {"-gray", "-r", "50", "-f", QString::number(page), "-l",
                          QString::number(page), "-singlefile", pdf, prefix});
    return read_file(prefix + ".pgm");
}

// The share of pixels that differ by more than a rounding step.
double differing_share(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty()) return 1.0;
    qsizetype differing = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (std::abs(static_cast<uchar>(a[i]) - static_cast<uchar>(b[i])) > 2) ++differing;
    }
    return static_cast<double>(differing) / static_cast<double>(a.size());
}

// Each page's content, decoded and joined, as qpdf reads it.
std::vector<std::string> page_contents(const QString& pdf) {
    QPDF doc;
    doc.processFile(QFile::encodeName(pdf).constData());
    std::vector<std::string> contents;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
        std::string all;
        for (QPDFObjectHandle stream : page.getPageContents()) {
            const std::shared_ptr<Buffer> data = stream.getStreamData();
            all.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        contents.push_back(all);
    }
    return contents;
}

// The text pdf.js (pdfjs-dist, installed into tests/pdfjs by scripts/install-deps.sh) finds in
// a PDF, its items joined per page; empty with `why` set where node or pdf.js is missing.
QString pdfjs_text(const QString& pdf, QString& why) {
    const QString dir = QStringLiteral(LX_SOURCE_DIR "/tests/pdfjs");
    if (QStandardPaths::findExecutable("node").isEmpty()) {
        why = "node is not installed";
        return {};
    }
    if (!QFileInfo::exists(dir + "/node_modules/pdfjs-dist")) {
        why = "pdf.js is not installed (scripts/install-deps.sh --with-tests)";
        return {};
    }
    return QString::fromUtf8(run_tool("node", {dir + "/page_text.mjs", pdf}));
}

// Every phrase of 2 to 6 characters inside the whitespace-free runs of a text that holds a
// Chinese character.
QStringList phrases_of(const QString& text) {
    QStringList phrases;
    for (const QString& run : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
        for (qsizetype length = 2; length <= 6; ++length) {
            for (qsizetype at = 0; at + length <= run.size(); ++at) {
                const QString phrase = run.mid(at, length);
                if (phrase.contains(QRegularExpression("\\p{Han}")) && !phrases.contains(phrase)) {
                    phrases << phrase;
                }
            }
        }
    }
    return phrases;
}

// 1 - the edit distance of two texts over the longer one's length, whitespace left out.
double similarity(QString a, QString b) {
    a.remove(QRegularExpression("\\s"));
    b.remove(QRegularExpression("\\s"));
    std::vector<qsizetype> row(static_cast<size_t>(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) row[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            row[size_t(j)] = std::min(
                {above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    const qsizetype longer = std::max(a.size(), b.size());
    return longer == 0 ? 1.0 : 1.0 - double(row[size_t(b.size())]) / double(longer);
}

class SearchablePdf : public ::testing::Test {
protected:
    void SetUp() override {
        tools = discover_tools();
        ASSERT_TRUE(tools.tesseract.has_value()) << "the tests need the real Tesseract";
        QDir().mkpath(tmp.filePath("src"));
    }
    QString source(const QString& fixture) {
        const QString to = tmp.filePath("src/" + QFileInfo(fixture).fileName());
        if (!QFile::exists(to)) {
            EXPECT_TRUE(QFile::copy(data_path(fixture), to));
        }
        return to;
    }
    BatchRequest batch(const QString& target, const QStringList& fixtures, const QString& out,
                       int jobs = 2) {
        BatchRequest s;
        for (const QString& f : fixtures) s.items << source(f);
        s.out_dir = tmp.filePath(out);
        s.target = *target_from_name(target);
        s.lang = QStringLiteral("英文");
        s.tools = tools;
        s.jobs = jobs;
        return s;
    }
    QString log_of(const BatchRecorder& rec) const {
        QStringList lines;
        for (const Recorded& r : rec.take_all()) {
            if (r.kind == "log") lines << r.text;
        }
        return lines.join('\n');
    }
    // Pages 1 to `pages` of both files, rendered by Poppler, look the same.
    void expect_same_look(const QString& in, const QString& out, int pages) {
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(page);
            const QByteArray before = render(in, page, tmp.filePath("before"));
            const QByteArray after = render(out, page, tmp.filePath("after"));
            EXPECT_LE(differing_share(before, after), 0.001);
        }
    }

    ToolPaths tools;
    QTemporaryDir tmp;
};

}  // namespace

// A Chinese memo: every phrase of the TXT output is found as often in the searchable PDF by
// Poppler, MuPDF and pdf.js (no space cuts a Chinese word), Poppler's text in its default
// mode is the TXT output's, and the page looks as it did.
TEST_F(SearchablePdf, ChinesePhrasesAreFoundByEveryReader) {
    const auto zh = [&](const QString& target, const QString& out) {
        BatchRequest s = batch(target, {"ocr/zh_scan.pdf"}, out);
        s.lang = QStringLiteral("中文（简体+英文）");
        return s;
    };
    BatchRecorder txt;
    txt.run(zh("txt", "txt"));
    BatchRecorder rec;
    rec.run(zh("pdf", "pdf"));
    ASSERT_EQ(rec.result().done, 1) << log_of(rec).toStdString();
    const QString out = tmp.filePath("pdf/zh_scan.pdf");
    const QString read = QString::fromUtf8(read_file(tmp.filePath("txt/zh_scan.txt")));
    const QStringList phrases = phrases_of(read);
    ASSERT_GE(phrases.size(), 100) << read.toStdString();
    for (const char* phrase : {"会议纪要", "销售额", "预算报告"}) {
        EXPECT_GE(read.count(QString::fromUtf8(phrase)), 2) << phrase;
    }

    QString why;
    const QString pdfjs = pdfjs_text(out, why);
    if (pdfjs.isEmpty()) std::cout << "[ SKIPPED  ] pdf.js: " << why.toStdString() << "\n";
    const std::pair<const char*, QString> readers[] = {
        {"pdftotext", pdf_text(out)},
        {"mutool", QString::fromUtf8(run_tool("mutool", {"draw", "-q", "-F", "txt", out}))},
        {"pdf.js", pdfjs},
    };
    for (const auto& [reader, text] : readers) {
        if (text.isEmpty()) continue;
        SCOPED_TRACE(reader);
        for (const QString& phrase : phrases) {
            EXPECT_EQ(text.count(phrase), read.count(phrase)) << phrase.toStdString() << "\n"
                                                              << text.toStdString();
        }
    }
    EXPECT_GE(similarity(pdf_text(out), read), 0.98) << pdf_text(out).toStdString();
    expect_same_look(source("ocr/zh_scan.pdf"), out, 1);
}

// A three-page scan: the text of the TXT route, the input's pages, sizes and images, and no
// visible change.
TEST_F(SearchablePdf, AScanKeepsItsLookAndGainsItsText) {
    BatchRecorder txt;
    txt.run(batch("txt", {"ocr/scan3.pdf"}, "txt"));
    BatchRecorder rec;
    rec.run(batch("pdf", {"ocr/scan3.pdf"}, "pdf"));
    ASSERT_EQ(rec.result().done, 1) << log_of(rec).toStdString();
    EXPECT_TRUE(log_of(rec).contains(
        QStringLiteral("[OK] scan3.pdf -> scan3.pdf（可搜索 PDF，OCR 3 页）")));

    const QString in = source("ocr/scan3.pdf");
    const QString out = tmp.filePath("pdf/scan3.pdf");
    const QString text = words(pdf_text(out));
    EXPECT_EQ(text, words(QString::fromUtf8(read_file(tmp.filePath("txt/scan3.txt")))));
    EXPECT_TRUE(text.contains("FIRST PAGE ALPHA")) << text.toStdString();
    EXPECT_EQ(page_geometry(out), page_geometry(in));
    EXPECT_EQ(page_geometry(out).size(), 6);
    EXPECT_EQ(image_list(out), image_list(in));
    EXPECT_EQ(image_list(out).size(), 3);
    expect_same_look(in, out, 3);
    // The text layers' font is stored once for the file.
    const QStringList fonts =
        QString::fromUtf8(run_tool("pdffonts", {out})).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(fonts.size(), 1) << fonts.join('\n').toStdString();
    EXPECT_TRUE(fonts[0].startsWith("GlyphLessFont")) << fonts[0].toStdString();
}

// Pages shown through /Rotate, boxes away from the origin and a crop box: each word lies where
// the picture shows it (the text of scan3.pdf's first page starts 30 pixels of 100 DPI from the
// left edge; its capitals, 29 pixels high on a baseline 120 pixels down, start 65.5 points from
// the top).
TEST_F(SearchablePdf, TheTextLiesOnTheWordsOfTurnedPages) {
    BatchRecorder rec;
    rec.run(batch("pdf", {"ocr/scan_turned.pdf"}, "pdf"));
    ASSERT_EQ(rec.result().done, 1) << log_of(rec).toStdString();
    const QString out = tmp.filePath("pdf/scan_turned.pdf");
    EXPECT_EQ(words(pdf_text(out)), QStringLiteral("FIRST PAGE ALPHA PAGE TWO THIRD PAGE GAMMA"));
    EXPECT_EQ(page_geometry(out), page_geometry(source("ocr/scan_turned.pdf")));
    const QString boxes = QString::fromUtf8(run_tool("pdftotext", {"-bbox", out, "-"}));
    const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">"
        "(FIRST|PAGE|THIRD)</word>");
    QStringList firsts;
    for (const QString& page : boxes.split("<page ").mid(1)) {
        const QRegularExpressionMatch m = word.match(page);
        ASSERT_TRUE(m.hasMatch()) << page.toStdString();
        firsts << m.captured(3);
        EXPECT_NEAR(m.captured(1).toDouble(), 30 * 0.72, 3.0) << m.captured(3).toStdString();
        EXPECT_NEAR(m.captured(2).toDouble(), 65.5, 3.0) << m.captured(3).toStdString();
    }
    EXPECT_EQ(firsts, QStringList({"FIRST", "PAGE", "THIRD"}));
    expect_same_look(source("ocr/scan_turned.pdf"), out, 3);
}

// Pages whose pictures lie turned (180 and 270 degrees) read better upright: their layers hold
// the words of the upright reading, the TXT route's, laid back the way the pictures lie.
TEST_F(SearchablePdf, TurnedPicturesGetTheUprightReading) {
    BatchRecorder txt;
    txt.run(batch("txt", {"ocr/turned_pages.pdf"}, "txt"));
    BatchRecorder rec;
    rec.run(batch("pdf", {"ocr/turned_pages.pdf"}, "pdf"));
    ASSERT_EQ(rec.result().done, 1) << log_of(rec).toStdString();
    const QString out = tmp.filePath("pdf/turned_pages.pdf");
    const auto sorted_words = [](const QString& text) {
        QStringList list = text.simplified().split(' ');
        list.sort();
        return list;
    };
    const QString read = QString::fromUtf8(read_file(tmp.filePath("txt/turned_pages.txt")));
    EXPECT_TRUE(read.contains("This page was turned by 270 degrees.")) << read.toStdString();
    EXPECT_EQ(sorted_words(pdf_text(out)), sorted_words(read));
    // On the page turned a quarter, "over" and "lazy" of one line lie one above the other.
    const QString boxes =
        QString::fromUtf8(run_tool("pdftotext", {"-bbox", "-f", "2", "-l", "2", out, "-"}));
    const auto corner = [&](const QString& w) {
        const QRegularExpressionMatch m =
            QRegularExpression("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>" + w + "<")
                .match(boxes);
        EXPECT_TRUE(m.hasMatch()) << w.toStdString() << boxes.toStdString();
        return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    };
    const QPointF over = corner("over");
    const QPointF lazy = corner("lazy");
    EXPECT_NEAR(over.x(), lazy.x(), 2.0);
    EXPECT_GT(std::abs(over.y() - lazy.y()), 40.0);
    expect_same_look(source("ocr/turned_pages.pdf"), out, 2);
}

// A page shown sideways through /Rotate 90 inside a crop box is read as vertical lines: the
// layer lays each line down the page along its baseline, so the phrase is found and each word
// box is as tall as the word is long, as on the picture.
TEST_F(SearchablePdf, ASidewaysPageGetsItsLinesAlongTheirBaseline) {
    BatchRecorder rec;
    rec.run(batch("pdf", {"ocr/sideways_crop.pdf"}, "pdf"));
    ASSERT_EQ(rec.result().done, 1) << log_of(rec).toStdString();
    const QString out = tmp.filePath("pdf/sideways_crop.pdf");
    EXPECT_TRUE(words(pdf_text(out)).contains(QStringLiteral("FIRST PAGE ALPHA")))
        << pdf_text(out).toStdString();
    const QString boxes = QString::fromUtf8(run_tool("pdftotext", {"-bbox", out, "-"}));
    const QRegularExpression word(
        "xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(\\w+)<");
    int found = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++found) {
        const QRegularExpressionMatch m = it.next();
        SCOPED_TRACE(m.captured(5).toStdString());
        const double w = m.captured(3).toDouble() - m.captured(1).toDouble();
        const double h = m.captured(4).toDouble() - m.captured(2).toDouble();
        EXPECT_GT(h, 2 * w);
        EXPECT_LT(w, 30.0);
    }
    EXPECT_EQ(found, 3);
    expect_same_look(source("ocr/sideways_crop.pdf"), out, 1);
}

// A typed page, a scanned page, an empty page and a typed page: only the scanned page is
// OCR'd, and the other pages' content is what it was.
TEST_F(SearchablePdf, AMixedPdfKeepsItsTypedPages) {
    BatchRecorder rec;
    rec.run(batch("pdf", {"pdf/typed_and_scanned.pdf"}, "pdf"));
    ASSERT_EQ(rec.result().done, 1) << log_of(rec).toStdString();
    EXPECT_TRUE(log_of(rec).contains(QStringLiteral(
        "[OK] typed_and_scanned.pdf -> typed_and_scanned.pdf（可搜索 PDF，OCR 1 页）")));
    const QString in = source("pdf/typed_and_scanned.pdf");
    const QString out = tmp.filePath("pdf/typed_and_scanned.pdf");
    const std::vector<std::string> before = page_contents(in);
    const std::vector<std::string> after = page_contents(out);
    ASSERT_EQ(after.size(), 4u);
    for (const int page : {0, 2, 3}) EXPECT_EQ(after[page], before[page]) << page + 1;
    EXPECT_NE(after[1], before[1]);
    for (const int page : {1, 3, 4}) EXPECT_EQ(pdf_text(out, page), pdf_text(in, page));
    EXPECT_EQ(words(pdf_text(out, 2)), QStringLiteral("FIRST PAGE ALPHA"));
    EXPECT_EQ(image_list(out), image_list(in));
}

// A PDF with text on every page is skipped unless OCR is forced; forced, every page gets a
// layer and keeps its own text too.
TEST_F(SearchablePdf, ATypedPdfIsSkippedUnlessOcrIsForced) {
    BatchRecorder skipped;
    skipped.run(batch("pdf", {"pdf/three_pages.pdf"}, "skip"));
    EXPECT_EQ(skipped.result().skipped, 1);
    EXPECT_TRUE(log_of(skipped).contains(QStringLiteral("[跳过] three_pages.pdf 已是 PDF")));
    EXPECT_FALSE(QDir(tmp.filePath("skip")).exists("three_pages.pdf"));

    BatchRequest forced = batch("pdf", {"pdf/three_pages.pdf"}, "forced");
    forced.force_ocr = true;
    BatchRecorder rec;
    rec.run(forced);
    ASSERT_EQ(rec.result().done, 1) << log_of(rec).toStdString();
    EXPECT_TRUE(log_of(rec).contains(
        QStringLiteral("[OK] three_pages.pdf -> three_pages.pdf（可搜索 PDF，OCR 3 页）")));
    EXPECT_TRUE(pdf_text(tmp.filePath("forced/three_pages.pdf")).contains("第一页"));
}

// Pages recognised side by side give the same bytes as one at a time.
TEST_F(SearchablePdf, JobsDoNotChangeTheBytes) {
    BatchRecorder one;
    one.run(batch("pdf", {"ocr/scan5.pdf"}, "one", 1));
    BatchRecorder three;
    three.run(batch("pdf", {"ocr/scan5.pdf"}, "three", 3));
    const QByteArray bytes = read_file(tmp.filePath("one/scan5.pdf"));
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, read_file(tmp.filePath("three/scan5.pdf")));
}

// A stop in the middle of a scan: the page being recognised is dropped at once, the pages
// read before it are kept in "{base}（未完成）.pdf", which still holds every page of the input.
TEST_F(SearchablePdf, AStopKeepsAnUnfinishedFile) {
    BatchRecorder rec;
    rec.stop_at_status(QStringLiteral("处理 1/1: scan5.pdf（OCR 第 3/5 页）"));
    rec.run(batch("pdf", {"ocr/scan5.pdf"}, "pdf", 1));
    EXPECT_TRUE(rec.result().stopped);
    EXPECT_EQ(rec.result().done, 0);
    EXPECT_EQ(QDir(tmp.filePath("pdf")).entryList(QDir::Files),
              QStringList{QStringLiteral("scan5（未完成）.pdf")});
    EXPECT_TRUE(log_of(rec).contains(
        QStringLiteral("[停止] scan5.pdf -> scan5（未完成）.pdf：已处理 2/5 页")))
        << log_of(rec).toStdString();
    const QString partial = tmp.filePath("pdf/scan5（未完成）.pdf");
    EXPECT_EQ(page_geometry(partial), page_geometry(source("ocr/scan5.pdf")));
    EXPECT_EQ(words(pdf_text(partial)), QStringLiteral("PAGE ONE PAGE TWO"));
}

namespace {

class SearchableImagePdf : public SearchablePdf {
protected:
    BatchRequest images(const QStringList& fixtures, const QString& out, bool pdf, bool merge) {
        BatchRequest s;
        s.kind = BatchKind::Images;
        for (const QString& f : fixtures) s.items << source("ocr/" + f);
        s.out_dir = tmp.filePath(out);
        s.lang = QStringLiteral("英文");
        s.tools = tools;
        s.jobs = 2;
        s.target = pdf ? Target::Pdf : Target::Txt;
        s.merge_pdf = merge;
        return s;
    }
};

}  // namespace

// One PDF per image: the image at its own size and resolution, with the text of the TXT output.
TEST_F(SearchableImagePdf, EachImageBecomesAOnePagePdf) {
    const QStringList names{"zh_en.png", "dpi300.png", "format.jpg"};
    BatchRecorder txt;
    txt.run(images(names, "txt", false, false));
    BatchRecorder rec;
    rec.run(images(names, "pdf", true, false));
    EXPECT_EQ(rec.result().done, 3) << log_of(rec).toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString base = QFileInfo(name).completeBaseName();
        EXPECT_TRUE(log_of(rec).contains(
            QStringLiteral("[OK] %1 -> %2.pdf（可搜索 PDF）").arg(name, base)));
        const QString out = tmp.filePath("pdf/" + base + ".pdf");
        EXPECT_EQ(words(pdf_text(out)),
                  words(QString::fromUtf8(read_file(tmp.filePath("txt/" + base + ".txt")))));
        const QStringList listed = image_list(out);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_TRUE(
            listed[0].startsWith(name == "zh_en.png" ? "1 0 image 560 130 " : "1 0 image 260 60 "))
            << listed[0].toStdString();
    }
    // 260 x 60 pixels recorded at 300 DPI.
    EXPECT_EQ(page_geometry(tmp.filePath("pdf/dpi300.pdf")).value(0),
              QStringLiteral("Page    1 size:  62.4 x 14.4 pts"));
}

// A photo that says 72 dpi fills an A4 page lying, its JPEG bytes unchanged; a scanned page
// as PNG keeps its grey; neither PDF is much bigger than its image.
TEST_F(SearchableImagePdf, ImagesKeepTheirBytesAndGetSensiblePages) {
    QDir().mkpath(tmp.filePath("made"));
    run_tool("pdfimages", {"-j", data_path("ocr/zh_scan.pdf"), tmp.filePath("made/scan")});
    run_tool("convert", {tmp.filePath("made/scan-000.jpg"), "-colorspace", "Gray", "-depth", "8",
                         tmp.filePath("src/scan.png")});
    BatchRequest s = images({"photo72.jpg"}, "pdf", true, false);
    s.items << tmp.filePath("src/scan.png");
    BatchRecorder rec;
    rec.run(s);
    ASSERT_EQ(rec.result().done, 2) << log_of(rec).toStdString();
    const QString photo = tmp.filePath("pdf/photo72.pdf");
    EXPECT_EQ(page_geometry(photo).value(0),
              QStringLiteral("Page    1 size:  793.701 x 595.276 pts"));
    run_tool("pdfimages", {"-all", photo, tmp.filePath("made/back")});
    EXPECT_EQ(read_file(tmp.filePath("made/back-000.jpg")), read_file(source("ocr/photo72.jpg")));
    const QString scan = tmp.filePath("pdf/scan.pdf");
    EXPECT_TRUE(image_list(scan).value(0).startsWith("1 0 image 1200 1000 gray 1 8 image"))
        << image_list(scan).value(0).toStdString();
    for (const QString& name : {QStringLiteral("photo72.jpg"), QStringLiteral("scan.png")}) {
        SCOPED_TRACE(name.toStdString());
        const QString pdf = tmp.filePath("pdf/" + QFileInfo(name).completeBaseName() + ".pdf");
        EXPECT_LE(QFileInfo(pdf).size(), 1.1 * QFileInfo(tmp.filePath("src/" + name)).size());
    }
}

// Pictures stored on their side with an EXIF orientation show upright, and their words lie
// where the upright picture's do; an orientation entry with a spoiled count is read as the
// value it holds, alike for the page drawn and its layer.
TEST_F(SearchableImagePdf, ExifTurnedPicturesKeepTheirWordsInPlace) {
    BatchRecorder rec;
    rec.run(images({"format.png", "exif_rotated.png", "exif_rotated.webp", "exif_rotated.jpg",
                    "exif_bad_count.jpg"},
                   "pdf", true, false));
    ASSERT_EQ(rec.result().done, 5) << log_of(rec).toStdString();
    const auto boxes = [&](const QString& name) {
        QStringList words;
        for (const QString& line :
             QString::fromUtf8(run_tool("pdftotext", {"-bbox", tmp.filePath("pdf/" + name), "-"}))
                 .split('\n')) {
            if (line.contains("<word")) words << line.trimmed();
        }
        return words;
    };
    const QStringList upright = boxes("format.pdf");
    ASSERT_EQ(upright.size(), 3);
    EXPECT_EQ(boxes("exif_rotated.pdf"), upright);  // the PNG, the first of the three
    EXPECT_EQ(boxes("exif_bad_count.pdf"), upright);
    for (const char* name : {"exif_rotated(1).pdf", "exif_rotated(2).pdf"}) {  // WebP, JPEG
        EXPECT_EQ(words(pdf_text(tmp.filePath(QStringLiteral("pdf/") + name))),
                  QStringLiteral("OCR TEST 42"))
            << name;
        EXPECT_EQ(page_geometry(tmp.filePath(QStringLiteral("pdf/") + name)),
                  page_geometry(tmp.filePath("pdf/format.pdf")))
            << name;
    }
}

// "合并为一个 PDF": one page per image in list order, under a numbered name when taken.
TEST_F(SearchableImagePdf, MergedImagesKeepTheListOrder) {
    QDir().mkpath(tmp.filePath("pdf"));
    write_file(tmp.filePath("pdf/图片OCR合并.pdf"), "an earlier file");
    BatchRecorder rec;
    rec.run(images({"format.png", "zh_en.png", "dpi300.png"}, "pdf", true, true));
    EXPECT_EQ(rec.result().done, 3) << log_of(rec).toStdString();
    EXPECT_TRUE(log_of(rec).contains(
        QStringLiteral("[OK] 合并 3 张图片 -> 图片OCR合并(1).pdf（可搜索 PDF）")))
        << log_of(rec).toStdString();
    EXPECT_EQ(
        QDir(tmp.filePath("pdf")).entryList(QDir::Files),
        QStringList({QStringLiteral("图片OCR合并(1).pdf"), QStringLiteral("图片OCR合并.pdf")}));
    const QString merged = tmp.filePath("pdf/图片OCR合并(1).pdf");
    EXPECT_EQ(page_geometry(merged).size(), 6);
    EXPECT_TRUE(words(pdf_text(merged, 1)).contains("OCR TEST 42"));
    EXPECT_TRUE(words(pdf_text(merged, 2)).contains("Hello OCR World"));
    EXPECT_TRUE(words(pdf_text(merged, 3)).contains("OCR TEST 42"));
    EXPECT_EQ(image_list(merged).size(), 3);
    EXPECT_EQ(QString::fromUtf8(run_tool("pdffonts", {merged})).count("GlyphLessFont"), 1);
}

// A stop between images: the merged file holds the images done and says it is unfinished.
TEST_F(SearchableImagePdf, AStopLeavesAnUnfinishedMergedFile) {
    BatchRecorder rec;
    rec.stop_at_status(QStringLiteral("处理 2/3"));
    rec.run(images({"format.png", "zh_en.png", "dpi300.png"}, "pdf", true, true));
    EXPECT_TRUE(rec.result().stopped);
    EXPECT_EQ(rec.result().done, 2);
    EXPECT_TRUE(log_of(rec).contains(
        QStringLiteral("[停止] 图片OCR合并.pdf -> 图片OCR合并（未完成）.pdf：已合并 2/3 张图片")))
        << log_of(rec).toStdString();
    EXPECT_EQ(QDir(tmp.filePath("pdf")).entryList(QDir::Files),
              QStringList{QStringLiteral("图片OCR合并（未完成）.pdf")});
    EXPECT_EQ(page_geometry(tmp.filePath("pdf/图片OCR合并（未完成）.pdf")).size(), 4);
}
