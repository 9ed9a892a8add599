// What Word shows that a plain run walk misses: symbols, drop caps, several bodies, equations,
// table rows on one line, and documents with nothing to read but pictures.
#include <gtest/gtest.h>

#include "docx_test_package.h"
#include "formats/docx/docx.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::data_path;
using lx::test::write_package;
using lx::test::write_simple_docx;

namespace {

const QString kMath =
    QStringLiteral(R"(xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math")");

QString run(const QString& text) {
    return QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(text);
}

QString para(const QString& content, const QString& ppr = QString()) {
    return QStringLiteral("<w:p><w:pPr>%1</w:pPr>%2</w:p>").arg(ppr, content);
}

QString math_run(const QString& text) {
    return QStringLiteral("<m:r><m:t>%1</m:t></m:r>").arg(text);
}

// An inline equation in a paragraph between two words.
QString equation(const QString& math) {
    return para(run("x ") + QStringLiteral("<m:oMath %1>%2</m:oMath>").arg(kMath, math) +
                run(" y"));
}

QString cell(const QString& content) {
    return "<w:tc>" + content + "</w:tc>";
}

}  // namespace

TEST(ReadDocxContent, WhatWordShows) {
    const QString drop_cap = R"(<w:framePr w:dropCap="drop" w:lines="3" w:wrap="around"/>)";
    struct Case {
        const char* name;
        QString body;
        QString text;
        int unknown_symbols = 0;
    };
    const Case cases[] = {
        // Symbols: the Symbol font's codes, plain or in the private range, Wingdings, and a
        // code of a font with no table.
        {"symbols of Symbol and Wingdings",
         para(run("a") +
              R"(<w:r><w:sym w:font="Symbol" w:char="F061"/><w:sym w:font="Symbol" )"
              R"(w:char="00B3"/><w:sym w:font="symbol" w:char="F0A5"/></w:r>)" +
              R"(<w:r><w:sym w:font="Wingdings" w:char="F0FE"/><w:sym w:font="Wingdings" )"
              R"(w:char="F0A8"/><w:sym w:font="Wingdings" w:char="F04A"/></w:r>)" +
              run("b")),
         "aα≥∞☑◻☺b"},
        {"a symbol of an unknown font or code reads as U+FFFD, counted",
         para(R"(<w:r><w:sym w:font="Webdings" w:char="F021"/><w:sym w:font="Symbol" )"
              R"(w:char="F080"/><w:sym w:font="Symbol" w:char="zz"/><w:sym w:font="Arial" )"
              R"(w:char="00E9"/></w:r>)"),
         "\uFFFD\uFFFD\uFFFDé", 3},
        {"text typed in a run of a symbol font",
         para(QStringLiteral("<w:r><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/>"
                             "</w:rPr><w:t>\uF070\uF03D3</w:t></w:r><w:r><w:rPr><w:rFonts "
                             "w:ascii=\"Arial\"/></w:rPr><w:t>\uF070</w:t></w:r>")),
         "π=3\uF070"},
        // Drop caps.
        {"a drop cap joins the paragraph it starts",
         para(run("D"), drop_cap) + para(run("rop cap")) + para(run("next")), "Drop cap\nnext"},
        {"a drop cap in the margin, the paragraph numbered and in a cell",
         "<w:tbl><w:tr>" +
             cell(para(run("甲"), R"(<w:framePr w:dropCap="margin"/>)") + para(run("乙丙"))) +
             "</w:tr></w:tbl>" + para(run("W"), drop_cap) +
             para(run("ord"), "<w:jc w:val=\"both\"/>"),
         "甲乙丙\nWord"},
        {"a drop cap with nothing after it stays; a frame that is no drop cap stays apart",
         para(run("A"), drop_cap) + "<w:tbl><w:tr>" + cell(para(run("t"))) + "</w:tr></w:tbl>" +
             para(run("F"), R"(<w:framePr w:dropCap="none" w:w="400"/>)") + para(run("rame")) +
             para(run("Z"), drop_cap),
         "A\nt\nF\nrame\nZ"},
        // Equations, read in place as linear text.
        {"fraction and scripts",
         equation(R"(<m:f><m:num>)" + math_run("a") + "</m:num><m:den>" + math_run("b+1") +
                  "</m:den></m:f>" + math_run("=") + "<m:sSubSup><m:e>" + math_run("x") +
                  "</m:e><m:sub>" + math_run("i") + "</m:sub><m:sup>" + math_run("2") +
                  "</m:sup></m:sSubSup>"),
         "x a/(b+1)=x_i^2 y"},
        {"radical, n-ary, delimiters and functions",
         equation("<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/><m:e>" +
                  math_run("x+1") + "</m:e></m:rad>" + math_run("+") + "<m:rad><m:deg>" +
                  math_run("3") + "</m:deg><m:e>" + math_run("y") + "</m:e></m:rad>" +
                  math_run("+") + "<m:nary><m:naryPr><m:chr m:val=\"∑\"/></m:naryPr><m:sub>" +
                  math_run("i=1") + "</m:sub><m:sup>" + math_run("n") + "</m:sup><m:e>" +
                  math_run("i") + "</m:e></m:nary>" + math_run("+") + "<m:func><m:fName>" +
                  math_run("sin") +
                  "</m:fName><m:e><m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/>"
                  "</m:dPr><m:e>" +
                  math_run("a") + "</m:e><m:e>" + math_run("b") + "</m:e></m:d></m:e></m:func>"),
         "x √(x+1)+∛y+∑_(i=1)^n i+sin[a|b] y"},
        {"a display equation stands as its own line, each of its equations on one",
         para(run("before")) +
             QStringLiteral("<w:p><m:oMathPara %1><m:oMath>%2</m:oMath><m:oMath>%3</m:oMath>"
                            "</m:oMathPara></w:p><m:oMathPara %1><m:oMath><m:m><m:mr><m:e>%4"
                            "</m:e><m:e>%5</m:e></m:mr><m:mr><m:e>%5</m:e><m:e>%4</m:e></m:mr>"
                            "</m:m></m:oMath></m:oMathPara>")
                 .arg(kMath, math_run("E=mc"), math_run("F=ma"), math_run("1"), math_run("0")),
         "before\nE=mc\nF=ma\n■(1&0@0&1)"},
        {"properties and Word runs inside an equation",
         equation("<m:r><m:rPr><m:sty m:val=\"p\"/></m:rPr><w:rPr><w:b/></w:rPr><m:t>k</m:t>"
                  "</m:r><m:r><w:t>w</w:t></m:r><m:acc><m:accPr><m:chr m:val=\"\u0303\"/></m:accPr>"
                  "<m:e>" +
                  math_run("a") + "</m:e></m:acc>"),
         "x kwa\u0303 y"},
        // Several bodies.
        {"every body is read, in order", para(run("one")) + "</w:body><w:body>" + para(run("two")),
         "one\ntwo"},
        // Table rows.
        {"a row is one line: cells by tabs, what a cell holds by spaces",
         "<w:tbl><w:tr>" + cell(para(run("a")) + para(run("b\t")) + para("")) +
             cell(para(run("c") + "<w:r><w:tab/><w:t>d</w:t><w:br/><w:t>e</w:t></w:r>")) +
             cell("<w:tbl><w:tr>" + cell(para(run("n1"))) + cell(para(run("n2"))) +
                  "</w:tr><w:tr>" + cell(para(run("n3"))) + cell(para("")) +
                  "</w:tr></w:tbl><w:p/>") +
             cell(para("")) + "</w:tr></w:tbl>",
         "a b\tc d e\tn1 n2 n3"},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("case.docx");
        write_simple_docx(path, c.body);
        const DocxContent content = read_docx_content(path);
        EXPECT_EQ(content.text, c.text);
        EXPECT_EQ(content.unknown_symbols, c.unknown_symbols);
        EXPECT_FALSE(content.only_objects_or_pictures);
    }
}

TEST(ReadDocxContent, NothingReadableButPicturesOrObjects) {
    const QString picture =
        R"(<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/)"
        R"(drawingml/2006/wordprocessingDrawing"><wp:docPr id="1" name="图片 1" descr="说明"/>)"
        R"(</wp:inline></w:drawing></w:r>)";
    const QString object =
        R"(<w:r><w:object><v:shape xmlns:v="urn:schemas-microsoft-com:vml" id="o1"/></w:object>)"
        R"(</w:r>)";
    struct Case {
        const char* name;
        QString body;
        bool only_objects_or_pictures;
    };
    const Case cases[] = {
        {"a picture and empty paragraphs", para(picture) + para("") + para(run("  ")), true},
        {"an embedded object", para(object), true},
        {"a picture beside text", para(picture + run("图注")), false},
        {"an empty document", para(""), false},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("case.docx");
        write_simple_docx(path, c.body);
        EXPECT_EQ(read_docx_content(path).only_objects_or_pictures, c.only_objects_or_pictures);
    }
    // Made by LibreOffice: one picture in a paragraph, then an empty paragraph.
    const DocxContent made = read_docx_content(data_path("docx/pictures_only.docx"));
    EXPECT_EQ(made.text, QString());
    EXPECT_TRUE(made.only_objects_or_pictures);
}

TEST(ReadDocxContent, TextOnlyInHeadersFootersOrCommentsIsTold) {
    const QString rel =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    const QString w = QString::fromLatin1(lx::test::kWordNsUri);
    struct Case {
        const char* name;
        QString body, type, root, part_text;
        bool told;
    };
    const Case cases[] = {
        {"header", para(""), "header", "hdr", run("页眉文字"), true},
        {"footer", "", "footer", "ftr", run("第 1 页"), true},
        {"comment", para(""), "comments", "comments", run("批注"), true},
        {"blank header", para(""), "header", "hdr", run("  "), false},
        {"body text beside a header", para(run("正文")), "header", "hdr", run("页眉"), false},
        {"some other part", para(""), "glossaryDocument", "glossaryDocument", run("词条"), false},
    };
    QTemporaryDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath("case.docx");
        write_simple_docx(
            path, c.body,
            {{"word/_rels/document.xml.rels",
              lx::test::relationships(
                  QStringLiteral(R"(<Relationship Id="r9" Type="%1%2" Target="part.xml"/>)")
                      .arg(rel, c.type))},
             {"word/part.xml", QStringLiteral(R"(<w:%1 xmlns:w="%2"><w:p>%3</w:p></w:%1>)")
                                   .arg(c.root, w, c.part_text)
                                   .toUtf8()}});
        EXPECT_EQ(read_docx_content(path).text_only_outside_body, c.told);
    }
}

TEST(ReadDocxContent, LibreOfficeRestartsSymbolsEquationsAndRows) {
    // A list restarted on its first item (a w:num with a start override for that item, the
    // rest on the list's own w:num), two Symbol characters typed in a Symbol run, an equation,
    // and a row whose cells hold two paragraphs (one with a tab) and a nested 2×2 table.
    EXPECT_EQ(read_docx_text(data_path("docx/words.docx")),
              QStringLiteral("1.第一项\n2.第二项\n3.第三项\n两个列表之间。\n"
                             "1.重新开始\n2.接着二\n3.接着三\n4.接着四\n"
                             "角度 α，求和 ∑。\n公式 a/(b+1)=√(x^2) 成立。\n"
                             "姓名\t第一段 第二段 带制表符\t甲 乙 丙 丁"));
}
