// The main part read a stretch at a time: the same lines as a parse of the whole part, and a
// large body read in bounded memory.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include "common/errors.h"
#include "docx_test_package.h"
#include "formats/docx/body_text.h"
#include "formats/docx/body_text_stream.h"
#include "formats/docx/docx.h"
#include "formats/docx/docx_package.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::corpus_path;
using lx::test::data_path;

namespace {

// The lines of a main part read with pieces of piece_size bytes, fed `slice` bytes at a time.
QStringList streamed_lines(const QByteArray& xml, size_t piece_size, qsizetype slice) {
    QStringList out;
    const docx::DocumentWalker walker(QStringLiteral("document.xml"), {true}, {});
    docx::BodyTextStream stream(
        QStringLiteral("document.xml"), walker, [&out](QStringList& lines) { out += lines; },
        piece_size);
    for (qsizetype at = 0; at < xml.size(); at += slice) {
        stream.feed(xml.constData() + at, size_t(std::min(slice, xml.size() - at)));
    }
    stream.finish();
    return out;
}

QStringList whole_lines(const QByteArray& xml) {
    return docx::MainDocument(xml, QStringLiteral("document.xml")).lines(true, {});
}

QString para(const QString& text, const QString& ppr = QString()) {
    return QStringLiteral("<w:p><w:pPr>%1</w:pPr><w:r><w:t>%2</w:t></w:r></w:p>").arg(ppr, text);
}

}  // namespace

TEST(DocxStream, EveryCutReadsAsTheWholePart) {
    // Every element its own piece, the input arriving in odd slices, against one parse of the
    // whole part: files of Word and LibreOffice, and bodies made for the places a cut falls.
    std::vector<std::pair<QString, QByteArray>> parts;
    QStringList files;
    for (const QString& name : QDir(corpus_path("docx")).entryList({"*.docx"}))
        files << corpus_path("docx/" + name);
    for (const QString& name : QDir(data_path("docx")).entryList({"*.docx"}))
        files << data_path("docx/" + name);
    for (const QString& file : files) {
        const docx::DocxPackage package(file);
        parts.emplace_back(file, package.zip().read_part(package.main_part()));
    }
    const QString w = QString::fromLatin1(lx::test::kWordNsUri);
    const QString drop = QStringLiteral(R"(<w:framePr w:dropCap="drop" w:lines="3"/>)");
    const QString table =
        QStringLiteral(
            "<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc>%1</w:tc><w:tc>%2</w:tc></w:tr>"
            "<w:tr><w:tc><w:tbl><w:tr><w:tc>%3</w:tc></w:tr><w:tr><w:tc>%4</w:tc></w:tr></w:tbl>"
            "</w:tc></w:tr><w:sdt><w:sdtContent><w:tr><w:tc>%5</w:tc></w:tr></w:sdtContent></w:sdt>"
            "</w:tbl>")
            .arg(para("甲"), para("乙"), para("内一"), para("内二"), para("控件行"));
    const QString made[] = {
        // A drop cap joins the paragraph of the next piece; before a table it stays alone.
        para("春", drop) + para("眠不觉晓") + para("处", drop) + table + para("尾", drop),
        // Attributes holding '>' and '/>', a comment and CDATA holding tags, a PI.
        QStringLiteral(R"(<w:p w:x="a>b/>"><w:r><w:t>一</w:t></w:r></w:p><!-- <w:p> -->)"
                       R"(<?pi <w:p>?><w:p><w:r><w:t><![CDATA[<w:p>二</w:p>]]></w:t></w:r></w:p>)"),
        // A block control, a nested table as the only content, an empty body element.
        QStringLiteral("<w:sdt><w:sdtPr><w:alias w:val=\"不读\"/></w:sdtPr><w:sdtContent>%1"
                       "</w:sdtContent></w:sdt><w:p/>%2")
            .arg(para("控件"), table),
    };
    for (const QString& body : made) parts.emplace_back(body, lx::test::document_with_body(body));
    // Two bodies, something that is not a body between them, an own prefix on the second.
    parts.emplace_back(
        "two bodies",
        QStringLiteral(R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e "x">]><w:document )"
                       R"(xmlns:w="%1"><w:body>%2</w:body><w:background><w:p><w:r><w:t>不是)"
                       R"(</w:t></w:r></w:p></w:background><q:body xmlns:q="%1"><q:p><q:r>)"
                       R"(<q:t>第二</q:t></q:r></q:p></q:body></w:document>)")
            .arg(w, para("第一") + table)
            .toUtf8());
    // Another encoding is parsed whole: the same lines.
    const QString latin1 =
        QStringLiteral(R"(<?xml version="1.0" encoding="ISO-8859-1"?><w:document xmlns:w="%1">)"
                       R"(<w:body>%2</w:body></w:document>)")
            .arg(w, para(QStringLiteral("Café")));
    parts.emplace_back("latin-1", latin1.toLatin1());
    parts.emplace_back(
        "utf-16", QByteArray("\xFF\xFE", 2) +
                      QByteArray(reinterpret_cast<const char*>(latin1.utf16()), latin1.size() * 2));

    for (const auto& [name, xml] : parts) {
        SCOPED_TRACE(name.toStdString());
        const QStringList whole = whole_lines(xml);
        EXPECT_EQ(streamed_lines(xml, 1, 7), whole);
        EXPECT_EQ(streamed_lines(xml, 1, 4096), whole);
        EXPECT_EQ(streamed_lines(xml, docx::BodyTextStream::kPieceSize, 65536), whole);
    }
    EXPECT_EQ(whole_lines(parts.back().second), QStringList{QStringLiteral("Café")});
    EXPECT_EQ(streamed_lines(lx::test::document_with_body(made[0]), 1, 5).first(),
              QStringLiteral("春眠不觉晓"));
}

TEST(DocxStream, DamageIsFoundWhereverItStands) {
    const QString w = QString::fromLatin1(lx::test::kWordNsUri);
    const QString head = QStringLiteral(R"(<w:document xmlns:w="%1"><w:body>)").arg(w);
    const QString good = para("文字");
    const QString damaged[] = {
        head + good,                        // the part ends inside the body
        head + good + "<w:p><w:r>",         // ... inside a paragraph
        head + good + "<w:p><w:r></w:p>",   // mismatched tags in a piece
        head + good + "</w:body></w:foo>",  // the wrong end of the document
        head + good + "<w:tbl><w:tr></w:tr></w:body></w:document>",  // a table never closed
        head + good + "<w:p w:a=\"unclosed></w:p></w:body></w:document>",
        QStringLiteral(""),
        QStringLiteral("no markup at all"),
    };
    for (const QString& xml : damaged) {
        SCOPED_TRACE(xml.toStdString());
        for (size_t piece : {size_t(1), docx::BodyTextStream::kPieceSize}) {
            try {
                streamed_lines(xml.toUtf8(), piece, 3);
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("document.xml")))
                    << e.message().toStdString();
            }
        }
    }
}

TEST(DocxStream, LargeBodyReadsUnderAMemoryCeiling) {
    // 60 MiB of Word's usual markup around short texts, about 30:1 packed (under every bound of
    // the reader), read with the address space allowed to grow by 4 × the file + 150 MB. A parse
    // of the whole part needs several times the part and fails under the same ceiling.
    QTemporaryDir tmp;
    const QString path = tmp.filePath("large.docx");
    constexpr int kParagraphs = 190000;
    {
        QByteArray body;
        body.reserve(62 << 20);
        QRandomGenerator random(7);
        for (int i = 0; i < kParagraphs; ++i) {
            body += QStringLiteral(
                        R"(<w:p w:rsidR="%1" w:rsidRDefault="%2"><w:pPr><w:spacing w:after="0" )"
                        R"(w:line="240" w:lineRule="auto"/><w:jc w:val="both"/></w:pPr><w:r>)"
                        R"(<w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体" )"
                        R"(w:hAnsi="Times New Roman"/><w:sz w:val="24"/></w:rPr><w:t>第%3段)"
                        R"(</w:t></w:r></w:p>)")
                        .arg(random.generate(), 8, 16, QChar(u'0'))
                        .arg(random.generate(), 8, 16, QChar(u'0'))
                        .arg(i)
                        .toUtf8();
        }
        lx::test::write_simple_docx(path, QString::fromUtf8(body));
    }
    const qint64 size = QFileInfo(path).size();
    const qint64 budget = 4 * size + (qint64(150) << 20);
    ASSERT_GT(size * 200, qint64(55) << 20) << "packed past the ratio the reader takes";

    const int streamed = lx::test::run_with_memory_ceiling(budget, [&] {
        const DocxContent content = read_docx_content(path);
        return content.text.count(u'\n') == kParagraphs - 1 &&
               content.text.endsWith(QStringLiteral("第%1段").arg(kParagraphs - 1));
    });
    EXPECT_EQ(streamed, 0);
    const int whole = lx::test::run_with_memory_ceiling(budget, [&] {
        const docx::DocxPackage package(path);
        const docx::MainDocument document(package.zip().read_part(package.main_part()),
                                          QStringLiteral("document.xml"));
        return !document.lines(true, {}).isEmpty();
    });
    EXPECT_EQ(whole, 2) << "the ceiling does not tell a streamed read from a whole one";
}
