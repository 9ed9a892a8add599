// PDF → Word on fixtures LibreOffice made from known documents (tests/data/rich, make.sh):
// paragraphs, headings, tables, pictures, runs, running header and footer, read back from the
// page model and written as DOCX.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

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
        // Only the page set in two columns gets column sections (the unruled table, the
        // pictures and the running lines beside the text are no columns).
        bool columns = false;
        for (const DocumentBlock& b : f.doc.body) {
            if (const auto* c = std::get_if<ColumnSection>(&b)) columns |= c->count > 1;
        }
        EXPECT_EQ(columns, qstrcmp(name, "columns") == 0);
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

// What the body holds in order: paragraphs by their first characters, column sections as
// "|N|".
QStringList body_outline(const RichDocument& doc, int chars = 4) {
    QStringList out;
    for (const DocumentBlock& b : doc.body) {
        if (const auto* p = std::get_if<RichParagraph>(&b)) {
            out.append(squeeze(p->text()).left(chars));
        } else if (const auto* c = std::get_if<ColumnSection>(&b)) {
            out.append(QStringLiteral("|%1|").arg(c->count));
        } else if (std::holds_alternative<RichTable>(b)) {
            out.append(QStringLiteral("table"));
        } else if (std::holds_alternative<Picture>(b)) {
            out.append(QStringLiteral("picture"));
        }
    }
    return out;
}

// The title and introduction over the full width, then two columns read column by column with
// the gutter the source leaves, then nothing more.
TEST(PdfRichDocument, TwoColumnPartOfAPageBecomesAColumnSection) {
    const Fixture f = read_fixture(QStringLiteral("columns"));
    EXPECT_EQ(body_outline(f.doc), (QStringList{"两栏排版", "数据显示", "|2|", "本单位按",
                                                "会议听取", "全年共完", "Thec", "Allr"}));
    for (const DocumentBlock& b : f.doc.body) {
        if (const auto* c = std::get_if<ColumnSection>(&b)) {
            EXPECT_NEAR(c->space_pt, 311.9 - 295.6, 2);
        }
    }
    // A pdfTeX paper: title, author and date over both columns, its three pages of text in
    // two, a heading at the top of the left column going with it.
    const RichDocument paper = rich_document_from_pages(
        read_pdf_page_models(test::corpus_path(QStringLiteral("pdf/multicolumn.pdf")), nullptr)
            .pages);
    const QStringList outline = body_outline(paper, 8);
    ASSERT_GE(outline.size(), 6);
    EXPECT_EQ(outline.mid(0, 5),
              (QStringList{"Two-Colu", "YourName", "January3", "|2|", "Abstract"}));
}

// A picture with a soft mask (the snake of a Google Docs export) keeps it as the PNG's alpha:
// transparent where the page shows white around it, not black; and it floats beside the text.
TEST(PdfRichDocument, PictureWithASoftMaskKeepsItsTransparency) {
    const PdfPageModels models = read_pdf_page_models(
        test::corpus_path(QStringLiteral("pdf/google-doc-document.pdf")), nullptr);
    ASSERT_EQ(models.pages.size(), 1);
    ASSERT_EQ(models.pages[0].images.size(), 1);
    const PdfImage& snake = models.pages[0].images[0];
    ASSERT_EQ(snake.format, PictureFormat::Png);
    QImage image;
    ASSERT_TRUE(image.loadFromData(snake.bytes, "PNG"));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corner around the snake";
    const QRgb body = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_EQ(qAlpha(body), 255);
    EXPECT_GT(qGreen(body), 150) << "its colours stay";
    // It stands beside the text: it floats where the page shows it, before the paragraph at
    // its top.
    const RichDocument doc = rich_document_from_pages(models.pages);
    qsizetype at = -1;
    for (qsizetype i = 0; i < doc.body.size(); ++i) {
        if (std::holds_alternative<Picture>(doc.body[i])) at = i;
    }
    ASSERT_GE(at, 0);
    const Picture& picture = std::get<Picture>(doc.body[at]);
    ASSERT_TRUE(picture.float_x_pt);
    EXPECT_NEAR(*picture.float_x_pt, snake.box.x0, 0.5);
    ASSERT_LT(at + 1, doc.body.size());
    const auto* next = std::get_if<RichParagraph>(&doc.body[at + 1]);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->text().startsWith(QStringLiteral("Complex"))) << next->text().toStdString();
}

// The Google Docs table: the first column keeps "Population" on one line with room for a
// wider substitute font, taking the room from columns that have more than they need; the
// table stays as wide as the source's, its rows as tall, its cells' text aligned alike.
// Its one-line paragraphs keep their pitch; its title is a heading as the source sets it:
// 26 pt, not bold.
TEST(PdfRichDocument, TableColumnsKeepTheirWidestWordAndTheTitleItsWeight) {
    const RichDocument doc = rich_document_from_pages(
        read_pdf_page_models(test::corpus_path(QStringLiteral("pdf/google-doc-document.pdf")),
                             nullptr)
            .pages);
    const RichTable* table = nullptr;
    for (const DocumentBlock& b : doc.body) {
        if (const auto* t = std::get_if<RichTable>(&b)) table = t;
    }
    ASSERT_TRUE(table);
    ASSERT_EQ(table->column_widths_pt.size(), 6);
    // "Population" in Arial Bold 11 pt is 56.8 pt wide; Word pads a cell by 5.4 pt a side.
    EXPECT_GE(table->column_widths_pt[0], 1.1 * 56.8 + 10.8);
    double total = 0;
    for (double w : table->column_widths_pt) total += w;
    EXPECT_NEAR(total, 522 - 72, 3);
    // Its cells' text aligned as the source's: "Asia" left, the merged "Europe" centred, the
    // figures to the right.
    const auto align = [&](int row, int cell) {
        return table->rows[row].cells[cell].paragraphs.first().align;
    };
    EXPECT_EQ(align(1, 1), ParagraphAlign::Left);
    EXPECT_EQ(align(1, 2), ParagraphAlign::Center);
    EXPECT_EQ(align(4, 1), ParagraphAlign::Right);
    EXPECT_EQ(align(4, 5), ParagraphAlign::Right);
    EXPECT_TRUE(table->rows[1].cells[0].v_centre) << "in the middle of its row";
    // Its rows as tall as the source's, 24 pt from rule to rule.
    ASSERT_EQ(table->row_heights_pt.size(), 5);
    for (double h : table->row_heights_pt) EXPECT_NEAR(h, 23.9, 1.5);

    // Its lines, each a paragraph of its own, stand at the source's 14.5 pt pitch.
    for (const RichParagraph* p : body_paragraphs(doc)) {
        if (p->text().startsWith(QStringLiteral("Explicit"))) {
            EXPECT_NEAR(p->line_pitch_pt, 14.5, 0.5);
        }
    }

    const auto* title = std::get_if<RichParagraph>(&doc.body.first());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Example document"));
    EXPECT_EQ(title->heading_level, 1);
    EXPECT_TRUE(title->source_look);
    for (const TextRun& r : title->runs) {
        EXPECT_FALSE(r.style.bold);
        EXPECT_EQ(r.style.size_pt, 26);
    }
}

// What a user sees: LibreOffice lays our DOCX of the two-column page out in two columns (the
// English paragraphs of the right column stand right of the middle, beside the Chinese ones
// on the left), and the Google Docs table's words stay whole.
TEST(PdfRichDocument, LibreOfficeShowsTheColumnsAndWholeWordsInCells) {
    if (!test::have_tool(QStringLiteral("soffice")) ||
        !test::have_tool(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "LibreOffice or pdftotext not installed";
    QTemporaryDir dir;
    const QString columns = dir.filePath(QStringLiteral("columns.docx"));
    write_docx_document(columns, read_fixture(QStringLiteral("columns")).doc);
    const QString table = dir.filePath(QStringLiteral("table.docx"));
    write_docx_document(
        table, rich_document_from_pages(
                   read_pdf_page_models(
                       test::corpus_path(QStringLiteral("pdf/google-doc-document.pdf")), nullptr)
                       .pages));
    test::run_tool(QStringLiteral("soffice"),
                   {QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                    QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), columns, table});

    const QString boxes = QString::fromUtf8(
        test::run_tool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-bbox-layout"), dir.filePath(QStringLiteral("columns.pdf")),
                        QStringLiteral("-")}));
    ASSERT_FALSE(boxes.isEmpty());
    const double page_width = QRegularExpression(QStringLiteral(R"re(<page width="([\d.]+)")re"))
                                  .match(boxes)
                                  .captured(1)
                                  .toDouble();
    ASSERT_GT(page_width, 0);
    // The words with their left edges and tops.
    const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    double committee_x = -1, committee_y = -1;
    QList<double> left_ys;
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
        if (m.captured(3) == QStringLiteral("committee") && committee_x < 0) {
            committee_x = x;
            committee_y = y;
        }
        if (x < page_width / 2 && is_cjk_char(m.captured(3).front().unicode())) left_ys.append(y);
    }
    EXPECT_GT(committee_x, page_width / 2) << "the right column";
    // Chinese text of the left column runs on beside and below the right column's English
    // paragraph (in one column all of it would stand above).
    EXPECT_TRUE(
        std::any_of(left_ys.begin(), left_ys.end(), [&](double y) { return y > committee_y + 5; }));

    const QString text = QString::fromUtf8(
        test::run_tool(QStringLiteral("pdftotext"),
                       {dir.filePath(QStringLiteral("table.pdf")), QStringLiteral("-")}));
    for (const char* word : {"Continent", "Population", "Currency"}) {
        EXPECT_TRUE(text.contains(
            QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QLatin1String(word)))))
            << word << "\n"
            << text.toStdString();
    }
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
