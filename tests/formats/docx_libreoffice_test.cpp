// A DOCX written by the program, read back by a real word processor.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include "common/process.h"
#include "formats/docx.h"
#include "formats/text_file.h"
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
