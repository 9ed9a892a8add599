// PDF → Word on fixtures LibreOffice made from known documents (tests/data/rich, make.sh):
// paragraphs, headings, tables, pictures, runs, running header and footer, read back from the
// page model and written as DOCX.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "formats/docx/docx.h"
#include "formats/pdf/pdf_page_model.h"
#include "formats/pdf/pdf_rich_document.h"
#include "formats/pdf/pdf_text_pages.h"
#include "support/test_support.h"

namespace lx {
namespace {

QString squeeze(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (!c.isSpace()) out += c;
    }
    return out;
}

struct Fixture {
    RichDocument doc;
    QJsonObject truth;
};

Fixture read_fixture(const QString& name) {
    const QString base = test::data_path(QStringLiteral("rich/") + name);
    const PdfPageModels models = read_pdf_page_models(base + QStringLiteral(".pdf"), nullptr);
    Fixture f;
    f.doc = rich_document_from_pages(models.pages);
    f.truth =
        QJsonDocument::fromJson(test::read_file(base + QStringLiteral(".truth.json"))).object();
    return f;
}

QList<const RichParagraph*> body_paragraphs(const RichDocument& doc) {
    QList<const RichParagraph*> out;
    for (const DocumentBlock& b : doc.body) {
        if (const auto* p = std::get_if<RichParagraph>(&b)) {
            if (!p->text().trimmed().isEmpty()) out.append(p);
        }
    }
    return out;
}

// Paragraph F1: a paragraph counts when its text (white space aside) is one of the source's.
double paragraph_f1(const Fixture& f) {
    QStringList truth;
    for (const QJsonValue& v : f.truth[QStringLiteral("paragraphs")].toArray()) {
        truth.append(squeeze(v.toObject()[QStringLiteral("text")].toString()));
    }
    QStringList ours;
    for (const RichParagraph* p : body_paragraphs(f.doc)) ours.append(squeeze(p->text()));
    QStringList left = truth;
    int hits = 0;
    for (const QString& p : ours) {
        if (left.removeOne(p)) ++hits;
    }
    if (hits == 0) return 0;
    const double precision = double(hits) / double(ours.size());
    const double recall = double(hits) / double(truth.size());
    return 2 * precision * recall / (precision + recall);
}

// The texts of the runs in a style, white space aside.
QStringList styled_runs(const RichDocument& doc, bool RunStyle::*flag) {
    QStringList out;
    for (const RichParagraph* p : body_paragraphs(doc)) {
        if (p->heading_level > 0) continue;
        for (const TextRun& r : p->runs) {
            if (r.style.*flag && !squeeze(r.text).isEmpty()) out.append(squeeze(r.text));
        }
    }
    return out;
}

double recall_of(const QStringList& found, const QJsonArray& wanted) {
    if (wanted.isEmpty()) return 1;
    int hits = 0;
    for (const QJsonValue& v : wanted) {
        if (found.contains(squeeze(v.toString()))) ++hits;
    }
    return double(hits) / double(wanted.size());
}

TEST(PdfRichDocument, ParagraphsOfEveryFixtureMatchTheSource) {
    for (const char* name : {"spacing_zh", "spacing_en", "tables", "pictures", "runs", "running",
                             "columns", "lists", "small_table", "letters"}) {
        SCOPED_TRACE(name);
        const Fixture f = read_fixture(QString::fromLatin1(name));
        EXPECT_GE(paragraph_f1(f), 0.95);
        // No space between two CJK characters.
        static const QRegularExpression cjk_space(
            QStringLiteral("[\\x{4e00}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}] "
                           "[\\x{4e00}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}]"));
        for (const RichParagraph* p : body_paragraphs(f.doc)) {
            EXPECT_FALSE(cjk_space.match(p->text()).hasMatch()) << p->text().toStdString();
        }
    }
}

// The paragraph fixtures of the layout reader (one paragraph per line, "# " before a heading)
// read through the page model.
TEST(PdfRichDocument, ParagraphFixturesOfTheLayoutReader) {
    for (const char* name : {"chinese", "english", "mixed", "two_columns", "justified_columns"}) {
        SCOPED_TRACE(name);
        const QString base = test::data_path(QStringLiteral("paragraphs/") + QLatin1String(name));
        Fixture f;
        f.doc = rich_document_from_pages(
            read_pdf_page_models(base + QStringLiteral(".pdf"), nullptr).pages);
        QJsonArray paragraphs;
        const QString text =
            QString::fromUtf8(test::read_file(base + QStringLiteral(".paragraphs.txt")));
        for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            int level = 0;
            while (line.startsWith(QLatin1Char('#'))) {
                line.remove(0, 1);
                ++level;
            }
            paragraphs.append(QJsonObject{{"text", line.trimmed()}, {"level", level}});
        }
        f.truth[QStringLiteral("paragraphs")] = paragraphs;
        EXPECT_GE(paragraph_f1(f), 0.95);
    }
}

TEST(PdfRichDocument, HeadingsKeepThreeLevelsAndRunsKeepBoldItalicAndSize) {
    const Fixture f = read_fixture(QStringLiteral("runs"));
    QList<std::pair<QString, int>> headings;
    for (const RichParagraph* p : body_paragraphs(f.doc)) {
        if (p->heading_level > 0) headings.append({p->text(), p->heading_level});
    }
    QList<std::pair<QString, int>> wanted;
    for (const QJsonValue& v : f.truth[QStringLiteral("paragraphs")].toArray()) {
        const QJsonObject o = v.toObject();
        const int level = o[QStringLiteral("level")].toInt();
        if (level > 0) wanted.append({o[QStringLiteral("text")].toString(), level});
    }
    EXPECT_EQ(headings, wanted);  // "第一章　总则" whole, with its ideographic space
    EXPECT_GE(
        recall_of(styled_runs(f.doc, &RunStyle::bold), f.truth[QStringLiteral("bold")].toArray()),
        0.9);
    EXPECT_GE(recall_of(styled_runs(f.doc, &RunStyle::italic),
                        f.truth[QStringLiteral("italic")].toArray()),
              0.9);
    QStringList larger;
    for (const RichParagraph* p : body_paragraphs(f.doc)) {
        for (const TextRun& r : p->runs) {
            if (p->heading_level == 0 && r.style.size_pt > 14) larger.append(squeeze(r.text));
        }
    }
    EXPECT_GE(recall_of(larger, f.truth[QStringLiteral("larger")].toArray()), 0.9);
    EXPECT_GE(recall_of(styled_runs(f.doc, &RunStyle::underline),
                        f.truth[QStringLiteral("underline")].toArray()),
              0.9);
    QStringList red;
    for (const RichParagraph* p : body_paragraphs(f.doc)) {
        for (const TextRun& r : p->runs) {
            if (r.style.rgb == 0xC00000u) red.append(squeeze(r.text));
        }
    }
    EXPECT_EQ(red, QStringList{QStringLiteral("inred")});
}

// A table in smaller type that holds most of the characters does not make the body's
// paragraphs headings: the body's size is that of the text outside tables.
TEST(PdfRichDocument, SmallTypeInATableMakesNoHeadings) {
    const Fixture f = read_fixture(QStringLiteral("small_table"));
    EXPECT_EQ(f.doc.body_size_pt, 12);
    for (const RichParagraph* p : body_paragraphs(f.doc)) {
        EXPECT_EQ(p->heading_level, 0) << p->text().toStdString();
    }
}

TEST(PdfRichDocument, RunningHeaderFooterAndPageNumberLeaveTheBody) {
    const Fixture f = read_fixture(QStringLiteral("running"));
    ASSERT_EQ(f.doc.header.size(), 1);
    EXPECT_EQ(f.doc.header.first().text(), QStringLiteral("岚序公司年度工作报告"));
    ASSERT_EQ(f.doc.footer.size(), 1);
    const QList<TextRun>& runs = f.doc.footer.first().runs;
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[1].field, RunField::Page);
    EXPECT_EQ(squeeze(runs[0].text) + squeeze(runs[2].text), QStringLiteral("第页"));
    for (const RichParagraph* p : body_paragraphs(f.doc)) {
        EXPECT_FALSE(p->text().contains(QStringLiteral("岚序公司"))) << p->text().toStdString();
        EXPECT_FALSE(p->text().contains(QRegularExpression(QStringLiteral("第\\s*\\d+\\s*页"))));
    }
}

// The same letter on every page: its lines repeat at one place but stand in the text.
TEST(PdfRichDocument, RepeatedBodyLinesAreNoRunningLines) {
    const Fixture f = read_fixture(QStringLiteral("letters"));
    EXPECT_TRUE(f.doc.header.isEmpty());
    EXPECT_TRUE(f.doc.footer.isEmpty());
    EXPECT_EQ(body_paragraphs(f.doc).size(), 12);
}

TEST(PdfRichDocument, RuledTableKeepsEveryCellAndTheMergedOne) {
    const Fixture f = read_fixture(QStringLiteral("tables"));
    QList<const RichTable*> tables;
    for (const DocumentBlock& b : f.doc.body) {
        if (const auto* t = std::get_if<RichTable>(&b)) tables.append(t);
    }
    const QJsonArray wanted = f.truth[QStringLiteral("tables")].toArray();
    ASSERT_EQ(tables.size(), wanted.size());
    for (qsizetype t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(t);
        const QJsonArray rows = wanted[t].toObject()[QStringLiteral("rows")].toArray();
        ASSERT_EQ(tables[t]->rows.size(), rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList cells;
            for (const TableCell& c : tables[t]->rows[r].cells) {
                QString text;
                for (const RichParagraph& p : c.paragraphs) text += p.text();
                cells.append(text.trimmed());
            }
            QStringList expected;
            for (const QJsonValue& v : rows[r].toArray()) expected.append(v.toString());
            EXPECT_EQ(cells, expected);
        }
    }
    // The merged cell spans the three columns the source merged.
    EXPECT_EQ(tables.first()->rows[3].cells[1].col_span, 3);
    // Text output: one line per row, cells separated by tabs.
    const QString text = rich_document_text(f.doc);
    EXPECT_TRUE(text.contains(QStringLiteral("季度\t收入\t支出\t利润\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zhang Wei\tRoom 201\t6201\n"))) << text.toStdString();
}

TEST(PdfRichDocument, PicturesInPlaceWithTheJpegBytesOfThePdf) {
    const Fixture f = read_fixture(QStringLiteral("pictures"));
    QList<Picture> pictures;
    QStringList order;
    for (const DocumentBlock& b : f.doc.body) {
        if (const auto* p = std::get_if<Picture>(&b)) {
            pictures.append(*p);
            order.append(QStringLiteral("picture"));
        } else if (const auto* para = std::get_if<RichParagraph>(&b)) {
            order.append(para->text().left(3));
        }
    }
    EXPECT_EQ(order, (QStringList{"Pic", "A p", "picture", "And", "picture", "The"}));
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[0].format, PictureFormat::Jpeg);
    EXPECT_NEAR(pictures[0].width_pt, 8 / 2.54 * 72, 2);
    EXPECT_NEAR(pictures[0].height_pt, 6 / 2.54 * 72, 2);
    EXPECT_EQ(pictures[1].format, PictureFormat::Png);
    // pdfimages -all writes a DCT stream as it is.
    QTemporaryDir dir;
    test::run_tool(QStringLiteral("pdfimages"),
                   {QStringLiteral("-all"), test::data_path(QStringLiteral("rich/pictures.pdf")),
                    dir.filePath(QStringLiteral("img"))});
    const QStringList jpegs = QDir(dir.path()).entryList({QStringLiteral("*.jpg")});
    ASSERT_EQ(jpegs.size(), 1);
    EXPECT_EQ(pictures[0].bytes, test::read_file(dir.filePath(jpegs.first())));

    // The DOCX holds them as drawings, the JPEG's bytes unchanged.
    const QString docx = dir.filePath(QStringLiteral("out.docx"));
    write_docx_document(docx, f.doc);
    const QByteArray xml = test::run_tool(
        QStringLiteral("unzip"), {QStringLiteral("-p"), docx, QStringLiteral("word/document.xml")});
    EXPECT_EQ(xml.count("<w:drawing>"), 2);
    const QByteArray list = test::run_tool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), docx});
    QByteArray jpeg_name;
    for (const QByteArray& n : list.split('\n')) {
        if (n.startsWith("word/media/") && (n.endsWith(".jpg") || n.endsWith(".jpeg")))
            jpeg_name = n;
    }
    ASSERT_FALSE(jpeg_name.isEmpty()) << list.constData();
    EXPECT_EQ(test::run_tool(QStringLiteral("unzip"),
                             {QStringLiteral("-p"), docx, QString::fromLatin1(jpeg_name)}),
              pictures[0].bytes);
}

TEST(PdfRichDocument, TablesBecomeWordTables) {
    const Fixture f = read_fixture(QStringLiteral("tables"));
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("t.docx"));
    write_docx_document(docx, f.doc);
    const QString xml = QString::fromUtf8(
        test::run_tool(QStringLiteral("unzip"),
                       {QStringLiteral("-p"), docx, QStringLiteral("word/document.xml")}));
    EXPECT_EQ(xml.count(QStringLiteral("<w:tbl>")), 2);
    EXPECT_TRUE(xml.contains(QStringLiteral("w:gridSpan w:val=\"3\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("第三季度")));
}

}  // namespace
}  // namespace lx

namespace lx {
namespace {

// Text output from the page model: a page of two columns of short lines is read column by
// column, not as a table; the rows of a table stay on one line each.
TEST(PdfModelText, ColumnsStayColumnsAndTableRowsStayRows) {
    const PageTexts columns =
        read_pdf_pages_by_model(test::data_path(QStringLiteral("pdf/two_columns.pdf")), nullptr);
    EXPECT_EQ(columns.joined(),
              QStringLiteral("Left alpha one\nLeft alpha two\nLeft alpha three\n左栏第四行\n"
                             "Right beta one\nRight beta two\nRight beta three\n右栏第四行\n"));
    const PageTexts tables =
        read_pdf_pages_by_model(test::data_path(QStringLiteral("rich/tables.pdf")), nullptr);
    EXPECT_TRUE(tables.joined().contains(QStringLiteral("合计\t870\t610\t260\n")));
}

}  // namespace
}  // namespace lx
