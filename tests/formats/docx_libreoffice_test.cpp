// A DOCX written by the program, read back by a real word processor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "common/process.h"
#include "formats/docx/docx.h"
#include "formats/rich_docx_sample.h"
#include "formats/text/text_file.h"
#include "support/test_support.h"

using namespace lx;

TEST(DocxLibreOffice, WrittenFileConvertsBackToTheSameLines) {
    if (!lx::test::have_tool("soffice")) GTEST_SKIP() << "LibreOffice not installed";
    QTemporaryDir tmp;
    const QString docx = tmp.filePath("往返.docx");
    const QString text = QStringLiteral("第一段：中文\n  两个空格开头\n\n制表\t之后\n<&> 结尾  ");
    write_docx_file(docx, text);

    // Its own profile, so that another LibreOffice running on the machine does not interfere.
    const QString profile = QUrl::fromLocalFile(tmp.filePath("profile")).toString();
    const ProcessResult r =
        run_process("soffice", {"-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                "txt:Text (encoded):UTF8", "--outdir", tmp.filePath("out"), docx});
    ASSERT_EQ(r.exit_code, 0) << r.std_err.toStdString();
    QString back = read_text_source(tmp.filePath("out/往返.txt"));
    if (back.startsWith(QChar(0xFEFF))) back.remove(0, 1);
    EXPECT_EQ(back.split('\n'), (text + "\n").split('\n'));
}

// LibreOffice takes our heading styles for its own outline headings, at their levels.
TEST(DocxLibreOffice, HeadingStylesBecomeOutlineHeadings) {
    if (!lx::test::have_tool("soffice")) GTEST_SKIP() << "LibreOffice not installed";
    QTemporaryDir tmp;
    const QString docx = tmp.filePath("标题.docx");
    write_docx_paragraphs(docx, {{QStringLiteral("第一章 Overview"), ParagraphKind::Heading1},
                                 {QStringLiteral("正文段落。")},
                                 {QStringLiteral("1.1 Details"), ParagraphKind::Heading2},
                                 {QStringLiteral("More body text.")}});
    const QString profile = QUrl::fromLocalFile(tmp.filePath("profile")).toString();
    const ProcessResult r =
        run_process("soffice", {"-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                "fodt", "--outdir", tmp.filePath("out"), docx});
    ASSERT_EQ(r.exit_code, 0) << r.std_err.toStdString();
    const QString fodt = QString::fromUtf8(lx::test::read_file(tmp.filePath("out/标题.fodt")));
    const QRegularExpression heading(
        QStringLiteral(R"re(<text:h [^>]*text:outline-level="(\d)"[^>]*>([^<]*)</text:h>)re"));
    QStringList found;
    for (const QRegularExpressionMatch& m : heading.globalMatch(fodt)) {
        found.append(m.captured(1) + " " + m.captured(2));
    }
    EXPECT_EQ(found, QStringList({"1 第一章 Overview", "2 1.1 Details"})) << fodt.size();
}

namespace {

// Converts with LibreOffice under its own profile; the path of the converted file.
QString convert_with_libreoffice(const QTemporaryDir& tmp, const QString& file,
                                 const QString& format, const QString& ext) {
    const QString profile = QUrl::fromLocalFile(tmp.filePath("profile")).toString();
    const ProcessResult r =
        run_process("soffice", {"-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                format, "--outdir", tmp.filePath("out"), file});
    EXPECT_EQ(r.exit_code, 0) << r.std_err.toStdString();
    return tmp.filePath("out/" + QFileInfo(file).completeBaseName() + "." + ext);
}

QString without_tags(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.simplified();
}

}  // namespace

// Tables, merged cells, pictures and the runs' bold and italic as LibreOffice reads them back.
TEST(DocxLibreOffice, RichDocumentReadsBackInPlace) {
    if (!lx::test::have_tool("soffice")) GTEST_SKIP() << "LibreOffice not installed";
    QTemporaryDir tmp;
    const QString docx = tmp.filePath("报告.docx");
    write_docx_document(docx, lx::test::rich_docx_sample(1));
    const QString html =
        QString::fromUtf8(lx::test::read_file(convert_with_libreoffice(tmp, docx, "html", "html")));

    QStringList cells;
    const QRegularExpression td(QStringLiteral(R"re(<td([^>]*)>(.*?)</td>)re"),
                                QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& m : td.globalMatch(html)) {
        QString cell = without_tags(m.captured(2));
        if (m.captured(1).contains("rowspan=\"2\"")) cell += "|rows2";
        if (m.captured(1).contains("colspan=\"2\"")) cell += "|cols2";
        cells.append(cell);
    }
    EXPECT_EQ(cells, QStringList({"季度|rows2", "收入（万元）|cols2", "上半年", "下半年", "合计",
                                  "260", "300", "部门", "人数", "销售部", "12"}));

    QStringList marked;
    const QRegularExpression bi(QStringLiteral(R"re(<(b|i)>(.*?)</\1>)re"),
                                QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& m : bi.globalMatch(html)) {
        marked.append(m.captured(1) + " " + without_tags(m.captured(2)));
    }
    // The headings are bold by their style, shown by LibreOffice as <h1> and so on.
    EXPECT_EQ(marked, QStringList({"b 稳步增长", "i 基本持平", "b English", "i italic"}));
    // At their displayed sizes in CSS pixels: 160 x 120 pt, and the PNG capped to the text's
    // 415 pt width, the aspect kept.
    QStringList sizes;
    const QRegularExpression img(
        QStringLiteral(R"re(<img [^>]*src="[^"]+\.(jpg|png)"[^>]*width="(\d+)" height="(\d+)")re"));
    for (const QRegularExpressionMatch& m : img.globalMatch(html)) {
        sizes.append(m.captured(1) + " " + m.captured(2) + "x" + m.captured(3));
    }
    EXPECT_EQ(sizes, QStringList({"jpg 213x160", "png 554x415"}));
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<h3[^>]*>1.1.1 "))));
}

// The header and the footer with its page fields stand on every page, the page numbers counted.
TEST(DocxLibreOffice, RichDocumentHeaderAndFooterOnEveryPage) {
    if (!lx::test::have_tool("soffice") || !lx::test::have_tool("pdftotext")) {
        GTEST_SKIP() << "LibreOffice or pdftotext not installed";
    }
    QTemporaryDir tmp;
    const QString docx = tmp.filePath("页眉.docx");
    write_docx_document(docx, lx::test::rich_docx_sample(3));
    const QString pdf = convert_with_libreoffice(tmp, docx, "pdf", "pdf");
    const QStringList pages =
        QString::fromUtf8(lx::test::run_tool("pdftotext", {pdf, "-"})).split(QChar(0x0C));
    ASSERT_GE(pages.size() - 1, 3);  // the text ends in a form feed
    const int count = int(pages.size()) - 1;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("年度经营报告")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("第 %1 页，共 %2 页").arg(i + 1).arg(count)));
    }
    const QByteArray images = lx::test::run_tool("pdfimages", {"-list", pdf});
    if (!images.isEmpty()) {
        EXPECT_EQ(images.count('\n') - 2, 2) << images.toStdString();
    }
}

// The text's lines stand at single spacing of the font LibreOffice shows for 微软雅黑, not
// snapped to a double line grid: the baseline pitch of 11 pt text stays under 1.6 em.
TEST(DocxLibreOffice, TextLinesAreSingleSpaced) {
    if (!lx::test::have_tool("soffice") || !lx::test::have_tool("pdftotext")) {
        GTEST_SKIP() << "LibreOffice or pdftotext not installed";
    }
    QTemporaryDir tmp;
    QStringList lines;
    for (int i = 1; i <= 30; ++i) lines.append(QStringLiteral("第%1行：中文文字 text").arg(i));
    const QString plain = tmp.filePath("行距.docx");
    write_docx_file(plain, lines.join('\n'));
    RichDocument doc;
    for (const QString& l : lines)
        doc.body.append(lx::test::rich_paragraph({lx::test::plain_run(l)}));
    const QString rich = tmp.filePath("行距2.docx");
    write_docx_document(rich, doc);

    for (const QString& docx : {plain, rich}) {
        SCOPED_TRACE(docx.toStdString());
        const QString pdf = convert_with_libreoffice(tmp, docx, "pdf", "pdf");
        const QString boxes = QString::fromUtf8(
            lx::test::run_tool("pdftotext", {"-f", "1", "-l", "1", "-bbox-layout", pdf, "-"}));
        QList<double> tops;
        const QRegularExpression line(
            QStringLiteral(R"re(<line xMin="[-\d.]+" yMin="([-\d.]+)")re"));
        for (const QRegularExpressionMatch& m : line.globalMatch(boxes)) {
            tops.append(m.captured(1).toDouble());
        }
        ASSERT_EQ(tops.size(), 30);
        const double pitch = (tops.last() - tops.first()) / 29;
        EXPECT_GT(pitch, 11 * 1.1);
        EXPECT_LT(pitch, 11 * 1.6);
    }
}
