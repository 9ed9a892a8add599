// List numbers, notes and text boxes as the DOCX reader shows them.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "docx_test_package.h"
#include "formats/docx/docx.h"
#include "formats/docx/number_format.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::data_path;
using lx::test::read_file;

namespace {

const QString kW = QString::fromLatin1(lx::test::kWordNsUri);

QByteArray part(const QString& root, const QString& content) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><w:%1 xmlns:w="%2">%3</w:%1>)")
        .arg(root, kW, content)
        .toUtf8();
}

// A package whose main part relates to the given numbering, styles, notes and settings parts.
void write_docx(const QString& path, const QString& body, const QString& numbering,
                const QString& styles = QString(), const QString& footnotes = QString(),
                const QString& endnotes = QString(), const QString& settings = QString()) {
    std::vector<docx::ZipEntry> extra;
    QString rels;
    auto add = [&](const QString& xml, const char* type, const char* root) {
        if (xml.isNull()) return;
        const QString name = QString::fromLatin1(type) + ".xml";
        extra.push_back({"word/" + name, part(QString::fromLatin1(root), xml)});
        rels += QStringLiteral(R"(<Relationship Id="r%1" Type="http://schemas.openxmlformats.org/)"
                               R"(officeDocument/2006/relationships/%1" Target="%2"/>)")
                    .arg(QString::fromLatin1(type), name);
    };
    add(numbering, "numbering", "numbering");
    add(styles, "styles", "styles");
    add(footnotes, "footnotes", "footnotes");
    add(endnotes, "endnotes", "endnotes");
    add(settings, "settings", "settings");
    extra.push_back({"word/_rels/document.xml.rels", lx::test::relationships(rels)});
    lx::test::write_simple_docx(path, body, extra);
}

QString para(const QString& text, const QString& ppr = QString()) {
    return QStringLiteral("<w:p><w:pPr>%1</w:pPr><w:r><w:t>%2</w:t></w:r></w:p>").arg(ppr, text);
}

QString num_pr(int num, int level) {
    return QStringLiteral(R"(<w:numPr><w:ilvl w:val="%1"/><w:numId w:val="%2"/></w:numPr>)")
        .arg(level)
        .arg(num);
}

QString level(int ilvl, const QString& format, const QString& text, const QString& extra = {}) {
    return QStringLiteral(R"(<w:lvl w:ilvl="%1"><w:start w:val="1"/><w:numFmt w:val="%2"/>)"
                          R"(<w:lvlText w:val="%3"/>%4</w:lvl>)")
        .arg(ilvl)
        .arg(format, text, extra);
}

}  // namespace

TEST(NumberFormat, WritesEachFormat) {
    struct Case {
        const char* format;
        int n;
        const char* text;
    };
    const Case cases[] = {
        {"decimal", 12, "12"},
        {"decimalZero", 7, "07"},
        {"decimalZero", 12, "12"},
        {"upperRoman", 1994, "MCMXCIV"},
        {"lowerRoman", 4, "iv"},
        {"upperRoman", 0, "0"},
        {"upperLetter", 1, "A"},
        {"lowerLetter", 26, "z"},
        {"lowerLetter", 28, "bb"},
        {"upperLetter", 53, "AAA"},
        {"chineseCounting", 1, "一"},
        {"chineseCounting", 10, "十"},
        {"chineseCounting", 15, "十五"},
        {"chineseCounting", 20, "二十"},
        {"chineseCounting", 99, "九十九"},
        {"chineseCounting", 105, "一〇五"},
        {"chineseCountingThousand", 11, "十一"},
        {"chineseCountingThousand", 101, "一百零一"},
        {"chineseCountingThousand", 110, "一百一十"},
        {"chineseCountingThousand", 1005, "一千零五"},
        {"chineseCountingThousand", 2030, "二千零三十"},
        {"chineseLegalSimplified", 3, "叁"},
        {"chineseLegalSimplified", 10, "壹拾"},
        {"chineseLegalSimplified", 246, "贰佰肆拾陆"},
        {"ideographTraditional", 1, "甲"},
        {"ideographTraditional", 10, "癸"},
        {"ideographTraditional", 11, "11"},
        {"ideographZodiac", 12, "亥"},
        {"decimalEnclosedCircle", 1, "①"},
        {"decimalEnclosedCircle", 20, "⑳"},
        {"decimalEnclosedCircle", 21, "21"},
        {"decimalFullWidth", 305, "３０５"},
        {"none", 3, ""},
        {"someFutureFormat", 3, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.n));
        EXPECT_EQ(docx::format_number(c.n, c.format), QString::fromUtf8(c.text));
    }
}

TEST(ReadDocxNumbering, CountersLevelsAndLinks) {
    // List 1: 第%1条 in Chinese counting with a space; level 1 "%1.%2" (each number in its own
    // level's format) with no suffix; level 2 never restarts, with the default tab. List 2 shares
    // its definition and counts on; list 3 restarts it at 5.
    const QString outline = R"(<w:abstractNum w:abstractNumId="0">)" +
                            level(0, "chineseCounting", "第%1条", R"(<w:suff w:val="space"/>)") +
                            level(1, "decimal", "%1.%2", R"(<w:suff w:val="nothing"/>)") +
                            level(2, "lowerLetter", "(%3)", R"(<w:lvlRestart w:val="0"/>)") +
                            "</w:abstractNum>";
    const QString numbering =
        outline + R"(<w:abstractNum w:abstractNumId="1">)" +
        level(0, "bullet", QChar(0xF0B7), R"(<w:suff w:val="space"/>)") +
        level(1, "bullet", "–", R"(<w:suff w:val="space"/>)") + "</w:abstractNum>" +
        R"(<w:abstractNum w:abstractNumId="2"><w:numStyleLink w:val="Outline"/></w:abstractNum>)" +
        R"(<w:abstractNum w:abstractNumId="3"><w:styleLink w:val="Outline"/>)" +
        level(0, "upperRoman", "%1.") + level(1, "decimal", "%1-%2", R"(<w:isLgl/>)") +
        "</w:abstractNum>" + R"(<w:abstractNum w:abstractNumId="4">)" +
        level(0, "decimal", "%1.", R"(<w:pStyle w:val="Clause"/>)") +
        level(1, "none", "", R"(<w:pStyle w:val="SubClause"/>)") +
        level(2, "unknownFormat", "[%3]") + "</w:abstractNum>" +
        R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)"
        R"(<w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num>)"
        R"(<w:num w:numId="3"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0">)"
        R"(<w:startOverride w:val="5"/></w:lvlOverride></w:num>)"
        R"(<w:num w:numId="4"><w:abstractNumId w:val="1"/></w:num>)"
        R"(<w:num w:numId="5"><w:abstractNumId w:val="2"/></w:num>)"
        R"(<w:num w:numId="6"><w:abstractNumId w:val="3"/></w:num>)"
        R"(<w:num w:numId="7"><w:abstractNumId w:val="4"/></w:num>)"
        R"(<w:num w:numId="8"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0">)" +
        level(0, "decimalEnclosedCircle", "%1") + "</w:lvlOverride></w:num>";
    const QString styles =
        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"/>)"
        R"(<w:style w:type="paragraph" w:styleId="Clause"><w:basedOn w:val="Normal"/>)"
        R"(<w:pPr><w:numPr><w:numId w:val="7"/></w:numPr></w:pPr></w:style>)"
        R"(<w:style w:type="paragraph" w:styleId="SubClause"><w:basedOn w:val="Clause"/>)"
        R"(</w:style>)"
        R"(<w:style w:type="paragraph" w:styleId="Item"><w:basedOn w:val="Clause"/></w:style>)"
        R"(<w:style w:type="numbering" w:styleId="Outline"><w:pPr><w:numPr>)"
        R"(<w:numId w:val="6"/></w:numPr></w:pPr></w:style>)";
    const QString body =
        para("甲", num_pr(1, 0)) + para("a", num_pr(1, 1)) + para("x", num_pr(1, 2)) +
        para("b", num_pr(1, 1)) + para("乙", num_pr(1, 0)) + para("c", num_pr(1, 1)) +
        para("y", num_pr(1, 2)) +                              // level 2 never restarts
        para("丙", num_pr(2, 0)) +                             // a list of the same definition
        para("戊", num_pr(3, 0)) + para("己", num_pr(3, 0)) +  // restarted at 5
        para("dot", num_pr(4, 0)) + para("dash", num_pr(4, 1)) + para("linked", num_pr(5, 0)) +
        para("legal", num_pr(5, 1)) + para("clause", R"(<w:pStyle w:val="Clause"/>)") +
        para("sub", R"(<w:pStyle w:val="SubClause"/>)") +
        para("deeper", R"(<w:pStyle w:val="Clause"/>)" + num_pr(7, 2)) +
        para("unnumbered", R"(<w:pStyle w:val="Item"/><w:numPr><w:numId w:val="0"/></w:numPr>)") +
        para("clause 2", R"(<w:pStyle w:val="Item"/>)") + para("circled", num_pr(8, 0)) +
        para("plain") + para("undefined list", num_pr(99, 0));
    QTemporaryDir tmp;
    const QString path = tmp.filePath("lists.docx");
    write_docx(path, body, numbering, styles);
    const QStringList want = {
        "第一条 甲",    "一.1a",      "(a)\tx",     "一.2b",         "第二条 乙",   "二.1c",
        "(b)\ty",       "第三条 丙",  "第五条 戊",  "第六条 己",     "• dot",       "– dash",
        "I.\tlinked",   "1-1\tlegal", "1.\tclause", "sub",           "[1]\tdeeper", "unnumbered",
        "2.\tclause 2", "①\tcircled", "plain",      "undefined list"};
    EXPECT_EQ(read_docx_text(path).split(u'\n'), want);
}

TEST(ReadDocxNumbering, RestartsCountAsWordShowsThem) {
    // Lists 1 and 2 share definition 0; list 3 restarts it at 1 and list 4 at 10 (by a level
    // of its own). Definition 1 is used by list 5 alone and restarted by list 6.
    const QString numbering =
        R"(<w:abstractNum w:abstractNumId="0">)" + level(0, "decimal", "%1.") +
        level(1, "lowerLetter", "%2)") + "</w:abstractNum>" +
        R"(<w:abstractNum w:abstractNumId="1">)" + level(0, "upperRoman", "%1.") +
        "</w:abstractNum>"
        R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)"
        R"(<w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num>)"
        R"(<w:num w:numId="3"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0">)"
        R"(<w:startOverride w:val="1"/></w:lvlOverride></w:num>)"
        R"(<w:num w:numId="4"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0">)" +
        level(0, "decimal", "%1.").replace(R"(<w:start w:val="1"/>)", R"(<w:start w:val="10"/>)") +
        "</w:lvlOverride></w:num>"
        R"(<w:num w:numId="5"><w:abstractNumId w:val="1"/></w:num>)"
        R"(<w:num w:numId="6"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0">)"
        R"(<w:startOverride w:val="1"/></w:lvlOverride></w:num>)";
    struct Case {
        const char* name;
        QString body;
        QStringList lines;
    };
    const Case cases[] = {
        {"a restart on the first item only: the items after it count on from it",
         para("a", num_pr(1, 0)) + para("b", num_pr(1, 0)) + para("c", num_pr(1, 0)) +
             para("between") + para("d", num_pr(3, 0)) + para("e", num_pr(1, 0)) +
             para("f", num_pr(1, 0)) + para("g", num_pr(1, 0)),
         {"1.\ta", "2.\tb", "3.\tc", "between", "1.\td", "2.\te", "3.\tf", "4.\tg"}},
        {"a new list of the same definition without an override counts on",
         para("a", num_pr(1, 0)) + para("b", num_pr(2, 0)) + para("c", num_pr(1, 0)),
         {"1.\ta", "2.\tb", "3.\tc"}},
        {"a restart applies once: the restarting list used again counts on",
         para("a", num_pr(1, 0)) + para("b", num_pr(1, 0)) + para("c", num_pr(3, 0)) +
             para("d", num_pr(3, 0)) + para("e", num_pr(1, 0)),
         {"1.\ta", "2.\tb", "1.\tc", "2.\td", "3.\te"}},
        {"a level of its own restarts at its start; sublevels restart under it",
         para("a", num_pr(1, 0)) + para("x", num_pr(1, 1)) + para("b", num_pr(4, 0)) +
             para("y", num_pr(1, 1)) + para("c", num_pr(1, 0)),
         {"1.\ta", "a)\tx", "10.\tb", "a)\ty", "11.\tc"}},
        {"another definition counts apart",
         para("a", num_pr(5, 0)) + para("b", num_pr(1, 0)) + para("c", num_pr(5, 0)) +
             para("d", num_pr(6, 0)) + para("e", num_pr(5, 0)),
         {"I.\ta", "1.\tb", "II.\tc", "I.\td", "II.\te"}},
    };
    QTemporaryDir tmp;
    const QString path = tmp.filePath("restarts.docx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_docx(path, c.body, numbering);
        EXPECT_EQ(read_docx_text(path).split(u'\n'), c.lines);
    }
}

TEST(ReadDocxNumbering, BulletsOfSymbolFontsShowTheirCharacters) {
    struct Case {
        const char* name;
        const char* font;  // of the level's number; null for none
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"Symbol's bullet", "Symbol", QString(QChar(0xF0B7)), "•"},
        {"Wingdings' square, arrowhead, check mark and diamond", "Wingdings",
         QString(QChar(0xF0A7)) + QChar(0xF0D8) + QChar(0xF0FC) + QChar(0xF076), "▪➢✔❖"},
        {"a private code of an unknown font", "Webdings", QString(QChar(0xF03D)), "•"},
        {"a private code without a font", nullptr, QString(QChar(0xF0A7)), "•"},
        {"a plain character in Wingdings stays", "Wingdings", "–", "–"},
    };
    QTemporaryDir tmp;
    const QString path = tmp.filePath("bullets.docx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString rpr =
            c.font == nullptr
                ? QString()
                : QStringLiteral(R"(<w:rPr><w:rFonts w:ascii="%1" w:hAnsi="%1"/></w:rPr>)")
                      .arg(QString::fromLatin1(c.font));
        const QString numbering = R"(<w:abstractNum w:abstractNumId="0">)" +
                                  level(0, "bullet", c.text, rpr) + "</w:abstractNum>" +
                                  R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)";
        write_docx(path, para("item", num_pr(1, 0)), numbering);
        EXPECT_EQ(read_docx_text(path), c.shown + "\titem");
    }
}

TEST(ReadDocxNumbering, LibreOfficeListsAgreeWithLibreOfficesOwnTextExport) {
    // LibreOffice's export indents list items and always puts a space after the number, while
    // this document asks for no suffix: compare without white space.
    auto words = [](const QString& text) {
        QStringList lines;
        for (QString line : text.split(u'\n')) {
            line.remove(QRegularExpression(QStringLiteral("\\s")));
            if (!line.isEmpty()) lines.append(line);
        }
        return lines;
    };
    QString theirs = QString::fromUtf8(read_file(data_path("docx/numbering.libreoffice.txt")));
    if (theirs.startsWith(QChar(0xFEFF))) theirs.remove(0, 1);
    const QString ours = read_docx_text(data_path("docx/numbering.docx"));
    EXPECT_EQ(words(ours), words(theirs));
    EXPECT_TRUE(ours.contains(QStringLiteral("\n第二条本规定适用于全体员工。\n")));
    EXPECT_TRUE(ours.contains(QStringLiteral("\n1.1.目的\na)甲项\nb)乙项\n1.2.范围\n")));
}

TEST(ReadDocxNotes, NotesFollowTheBodyAndTextBoxesTheirParagraph) {
    EXPECT_EQ(
        read_docx_text(data_path("docx/notes.docx")),
        QStringLiteral("正文第一段[1]，再引尾注[i]。\n文本框之前。\n文本框里的文字\n框内第二段\n"
                       "正文第二段[2]。\n[1] 第一个脚注。\n脚注的第二段。\n[2] 第二个脚注。\n"
                       "[i] 一个尾注。"));

    // Separators are skipped, numbers follow the order of reference and the settings' format,
    // and a note with a custom mark takes no number and is listed with the mark it typed.
    const QString note = QStringLiteral(
        R"(<w:footnote w:id="%1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> %2</w:t></w:r></w:p></w:footnote>)");
    const QString footnotes =
        R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
        R"(<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:t>cont</w:t></w:r></w:p></w:footnote>)" +
        note.arg("5", "five") + note.arg("3", "three") + note.arg("4", "* custom");
    const QString body =
        R"(<w:p><w:r><w:t>a</w:t></w:r><w:r><w:footnoteReference w:id="3"/></w:r>)"
        R"(<w:r><w:t>b</w:t></w:r><w:r><w:footnoteReference w:customMarkFollows="1" w:id="4"/>)"
        R"(<w:t>*</w:t></w:r><w:r><w:footnoteReference w:id="5"/></w:r></w:p>)";
    const QString settings =
        R"(<w:footnotePr><w:numFmt w:val="decimalEnclosedCircle"/><w:numStart w:val="2"/></w:footnotePr>)";
    QTemporaryDir tmp;
    const QString path = tmp.filePath("notes.docx");
    write_docx(path, body, QString(), QString(), footnotes, QString(), settings);
    EXPECT_EQ(read_docx_text(path), QStringLiteral("a[②]b*[③]\n[②] three\n* custom\n[③] five"));

    // A note that refers to a note, an endnote that refers to a footnote, a note that refers to
    // itself: each is listed once, and nothing loops.
    const QString nested =
        note.arg("1", "outer") +
        R"(<w:footnote w:id="2"><w:p><w:r><w:t>inner</w:t></w:r><w:r><w:footnoteReference w:id="3"/></w:r><w:r><w:footnoteReference w:id="2"/></w:r></w:p></w:footnote>)" +
        note.arg("3", "deepest") + note.arg("4", "from an endnote");
    const QString endnotes =
        R"(<w:endnote w:id="1"><w:p><w:r><w:t>end</w:t></w:r><w:r><w:footnoteReference w:id="4"/></w:r></w:p></w:endnote>)";
    write_docx(
        path,
        R"(<w:p><w:r><w:t>x</w:t><w:footnoteReference w:id="1"/><w:footnoteReference w:id="2"/>)"
        R"(<w:endnoteReference w:id="1"/></w:r></w:p>)",
        QString(), QString(), nested, endnotes);
    EXPECT_EQ(read_docx_text(path),
              QStringLiteral("x[1][2][i]\n[1] outer\n[2] inner[3][4]\n[3] deepest\n[i] end[5]\n"
                             "[5] from an endnote"));
}
