"""Writes the flat ODF documents behind the PDF → Word fixtures, each with NAME.truth.json beside
it: the paragraphs (text and heading level), the tables (rows of cell texts), the bold, italic
and larger runs, the running header and footer, and the pictures it holds.

Usage: python3 make_rich.py OUT_DIR [COUNT]
Without COUNT: the fixtures of tests/data/rich (make.sh). With COUNT: a bench set of COUNT
Chinese documents at line spacings from 115 % to 200 %, half of them with tables.
Pictures come from pic.jpg and pic.png in OUT_DIR (make.sh draws them with ImageMagick).
"""
import base64
import json
import os
import random
import sys
from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"/>
  <style:font-face style:name="WenQuanYi Zen Hei" svg:font-family="'WenQuanYi Zen Hei'"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name="DejaVu Serif" style:font-name-asian="WenQuanYi Zen Hei"
    fo:font-size="12pt" style:font-size-asian="12pt" fo:language="en" fo:country="US"/>
  </style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm"
    fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/>
   <style:header-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-bottom="0.5cm"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-top="0.5cm"/></style:footer-style>
  </style:page-layout>
{para_styles}
  <style:style style:name="H1" style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.3cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="20pt" style:font-size-asian="20pt" fo:font-weight="bold" style:font-weight-asian="bold"/>
  </style:style>
  <style:style style:name="H2" style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0.3cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="16pt" style:font-size-asian="16pt" fo:font-weight="bold" style:font-weight-asian="bold"/>
  </style:style>
  <style:style style:name="H3" style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0.2cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="14pt" style:font-size-asian="14pt" fo:font-weight="bold" style:font-weight-asian="bold"/>
  </style:style>
  <style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
  <style:style style:name="Ctr" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic" style:font-style-asian="italic"/></style:style>
  <style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="C" style:family="text"><style:text-properties fo:color="#c00000"/></style:style>
  <style:style style:name="L" style:family="text"><style:text-properties fo:font-size="16pt" style:font-size-asian="16pt"/></style:style>
  <style:style style:name="Ruled" style:family="table-cell">
   <style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
  <style:style style:name="Small" style:family="paragraph"><style:text-properties fo:font-size="9pt" style:font-size-asian="9pt"/></style:style>
  <style:style style:name="Plain" style:family="table-cell">
   <style:table-cell-properties fo:border="none" fo:padding="0.1cm"/></style:style>
  <style:style style:name="Sect" style:family="section">
   <style:section-properties><style:columns fo:column-count="2" fo:column-gap="1cm"/></style:section-properties>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">{header}{footer}</style:master-page>
 </office:master-styles>
 <office:body><office:text>
"""
TAIL = " </office:text></office:body>\n</office:document>\n"

ZH = ("本单位按照年度工作计划，认真落实各项任务，取得了明显成效。", "各部门要加强协调配合，确保资金使用规范、安全、高效。",
      "会议听取了关于第三季度经营情况的汇报，并对下一阶段工作作出部署。", "全年共完成项目验收二十三项，比上年增加百分之十五。",
      "数据显示，2023 年度营业收入达到 4.5 亿元，同比增长 12%。", "请各单位于本月底前将材料报送办公室，逾期不再受理。",
      "我们将继续深化改革，优化服务流程，提高群众满意度。", "培训内容包括安全生产、档案管理和信息系统使用等方面。")
EN = ("The committee reviewed the quarterly figures and agreed on the next steps.",
      "Each department keeps its own records and reports them at the end of the month.",
      "Revenue grew by twelve percent over the year, mostly from the new service lines.",
      "All requests must reach the office before the deadline to be considered.",
      "Training covers safety at work, the handling of files and the use of the new system.",
      "The results were checked twice by an independent reviewer before publication.")


class Doc:
    def __init__(self):
        self.body = []
        self.truth = {"paragraphs": [], "tables": [], "bold": [], "italic": [], "larger": [],
                      "underline": [], "red": [],
                      "header": "", "footer": "", "pictures": 0}
        self.styles = {}
        self.header = ""
        self.footer = ""

    def pstyle(self, spacing, indent=0.0, justify=False, space=0.2):
        name = "P%d_%d_%d_%d" % (spacing, int(indent * 100), justify, int(space * 100))
        if name not in self.styles:
            align = ' fo:text-align="justify"' if justify else ""
            self.styles[name] = (
                '  <style:style style:name="%s" style:family="paragraph">\n'
                '   <style:paragraph-properties fo:line-height="%d%%" fo:margin-bottom="%.2fcm"'
                ' fo:text-indent="%.2fcm"%s/>\n  </style:style>\n' % (name, spacing, space, indent, align))
        return name

    def para(self, parts, spacing=100, indent=0.0, justify=False, space=0.2):
        """parts: a text, or a list of (style, text) with style None, "B", "I" or "L"."""
        if isinstance(parts, str):
            parts = [(None, parts)]
        xml = "".join(escape(t) if s is None else '<text:span text:style-name="%s">%s</text:span>'
                      % (s, escape(t)) for s, t in parts)
        self.body.append('<text:p text:style-name="%s">%s</text:p>'
                         % (self.pstyle(spacing, indent, justify, space), xml))
        self.truth["paragraphs"].append({"text": "".join(t for _, t in parts), "level": 0})
        for s, t in parts:
            key = {"B": "bold", "I": "italic", "L": "larger", "U": "underline", "C": "red"}.get(s)
            if key:
                self.truth[key].append(t)

    def page_break(self, text):
        self.body.append('<text:p text:style-name="PB">%s</text:p>' % escape(text))
        self.truth["paragraphs"].append({"text": text, "level": 0})

    def heading(self, level, text):
        self.body.append('<text:h text:outline-level="%d" text:style-name="H%d">%s</text:h>'
                         % (level, level, escape(text)))
        self.truth["paragraphs"].append({"text": text, "level": level})

    def table(self, rows, ruled=True, merges=(), small=False):
        """rows: lists of cell texts; merges: (row, col, rowspan, colspan), covered cells None."""
        cols = max(len(r) for r in rows)
        style = "Ruled" if ruled else "Plain"
        span = {(r, c): (rs, cs) for r, c, rs, cs in merges}
        xml = ['<table:table table:name="T%d">' % len(self.truth["tables"]),
               '<table:table-column table:number-columns-repeated="%d"/>' % cols]
        for r, row in enumerate(rows):
            xml.append("<table:table-row>")
            for c, text in enumerate(row):
                if text is None:
                    xml.append("<table:covered-table-cell/>")
                    continue
                rs, cs = span.get((r, c), (1, 1))
                attrs = ""
                if rs > 1:
                    attrs += ' table:number-rows-spanned="%d"' % rs
                if cs > 1:
                    attrs += ' table:number-columns-spanned="%d"' % cs
                para = '<text:p text:style-name="Small">' if small else "<text:p>"
                xml.append('<table:table-cell table:style-name="%s" office:value-type="string"%s>'
                           '%s%s</text:p></table:table-cell>' % (style, attrs, para, escape(text)))
            xml.append("</table:table-row>")
        xml.append("</table:table>")
        self.body.append("".join(xml))
        self.truth["tables"].append({"rows": [[t for t in row if t is not None] for row in rows],
                                     "ruled": ruled})

    def picture(self, path, width_cm, height_cm):
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        n = self.truth["pictures"]
        self.body.append('<text:p text:style-name="Ctr"><draw:frame draw:name="pic%d" text:anchor-type="as-char"'
                         ' svg:width="%.2fcm" svg:height="%.2fcm"><draw:image><office:binary-data>%s'
                         '</office:binary-data></draw:image></draw:frame></text:p>' % (n, width_cm, height_cm, data))
        self.truth["pictures"] += 1

    def columns(self, build):
        self.body.append('<text:section text:style-name="Sect" text:name="Cols">')
        build()
        self.body.append("</text:section>")

    def write(self, base):
        header = ""
        footer = ""
        if self.header:
            header = '<style:header><text:p text:style-name="Ctr">%s</text:p></style:header>' % escape(self.header)
            self.truth["header"] = self.header
        if self.footer:
            before, after = self.footer.split("N")
            footer = ('<style:footer><text:p text:style-name="Ctr">%s<text:page-number text:select-page="current">1'
                      '</text:page-number>%s</text:p></style:footer>' % (escape(before), escape(after)))
            self.truth["footer"] = self.footer
        with open(base + ".fodt", "w", encoding="utf-8") as out:
            out.write(HEAD.replace("{para_styles}", "".join(self.styles.values()))
                      .replace("{header}", header).replace("{footer}", footer))
            out.write("\n".join(self.body))
            out.write(TAIL)
        with open(base + ".truth.json", "w", encoding="utf-8") as out:
            json.dump(self.truth, out, ensure_ascii=False, indent=1)


def zh(rng, n):
    return "".join(rng.choice(ZH) for _ in range(n))


def en(rng, n):
    return " ".join(rng.choice(EN) for _ in range(n))


def spacing(out, lang):
    rng = random.Random(7 if lang == "zh" else 8)
    d = Doc()
    d.heading(1, "行距测试" if lang == "zh" else "Line spacing")
    for s in (100, 115, 150, 200):
        for _ in range(2):
            if lang == "zh":
                d.para(zh(rng, 4), spacing=s, indent=0.85, justify=True, space=0)
            else:
                d.para(en(rng, 3), spacing=s, space=0.2)
    d.write(os.path.join(out, "spacing_" + lang))


def tables(out, pics=None):
    d = Doc()
    d.heading(1, "季度经营情况")
    d.para("下表列出各季度的主要指标，单位为万元。")
    d.table([["季度", "收入", "支出", "利润"],
             ["第一季度", "260", "180", "80"],
             ["第二季度", "300", "210", "90"],
             ["第三季度", "310", None, None],
             ["合计", "870", "610", "260"]], ruled=True, merges=[(3, 1, 1, 3)])
    d.para("The second table has no rules; its columns stand by their alignment only.")
    d.table([["Name", "Office", "Phone"],
             ["Zhang Wei", "Room 201", "6201"],
             ["Li Na", "Room 305", "6305"],
             ["Wang Fang", "Room 118", "6118"]], ruled=False)
    d.para("表格之后的段落照常排列，不应混入表格。")
    d.write(os.path.join(out, "tables"))


def pictures(out):
    d = Doc()
    d.heading(1, "Pictures")
    d.para("A photograph in JPEG follows this paragraph.")
    d.picture(os.path.join(out, "pic.jpg"), 8, 6)
    d.para("And a drawing in PNG after this one.")
    d.picture(os.path.join(out, "pic.png"), 5, 5)
    d.para("The text goes on after both pictures.")
    d.write(os.path.join(out, "pictures"))


def runs(out):
    rng = random.Random(3)
    d = Doc()
    d.heading(1, "第一章　总则")
    d.heading(2, "第一节　目的")
    d.para([(None, "为规范本单位的管理，"), ("B", "特制定本办法"), (None, "。" + zh(rng, 2))], indent=0.85)
    d.heading(3, "一、适用范围")
    d.para([(None, "This rule applies to "), ("B", "every department"), (None, " and to "),
            ("I", "all staff"), (None, " without exception. " + en(rng, 2))])
    d.para([(None, "重要事项以"), ("L", "较大字号"), (None, "标出，"), ("B", "加粗"), (None, "强调。" + zh(rng, 1))],
           indent=0.85)
    d.heading(2, "Second section")
    d.para([(None, "Some words are "), ("I", "in italics"), (None, ", some "), ("B", "in bold"),
            (None, ", and one is "), ("L", "larger"), (None, ". " + en(rng, 2))])
    d.heading(3, "Third level")
    d.para([(None, "A word "), ("U", "underlined"), (None, " and one "), ("C", "in red"), (None, ". " + en(rng, 2))])
    d.write(os.path.join(out, "runs"))


def running(out):
    rng = random.Random(11)
    d = Doc()
    d.header = "岚序公司年度工作报告"
    d.footer = "第 N 页"
    d.heading(1, "年度工作报告")
    for _ in range(13):
        d.para(zh(rng, 6), spacing=150, indent=0.85, justify=True, space=0)
    d.write(os.path.join(out, "running"))


def columns(out):
    rng = random.Random(5)
    d = Doc()
    d.heading(1, "两栏排版")
    d.para(zh(rng, 2), indent=0.85, justify=True)

    def body():
        for _ in range(3):
            d.para(zh(rng, 4), indent=0.85, justify=True)
        for _ in range(2):
            d.para(en(rng, 3), justify=True)
    d.columns(body)
    d.write(os.path.join(out, "columns"))


def lists(out):
    rng = random.Random(13)
    d = Doc()
    d.heading(1, "管理办法")
    d.para("第一条　" + zh(rng, 3), indent=0.85, justify=True, space=0)
    d.para("第二条　" + zh(rng, 2), indent=0.85, justify=True, space=0)
    d.para("（一）" + zh(rng, 2), indent=0.85, justify=True, space=0)
    d.para("（二）" + zh(rng, 1), indent=0.85, justify=True, space=0)
    d.para("1. " + en(rng, 2), space=0)
    d.para("2. " + en(rng, 2), space=0)
    d.para("• " + en(rng, 1), space=0)
    d.para("• " + en(rng, 2), space=0)
    d.write(os.path.join(out, "lists"))


def small_table(out):
    d = Doc()
    d.para("下表为各部门的联系方式。")
    rows = [["部门", "负责人", "电话", "地址"]]
    for i in range(14):
        rows.append(["第%d事业部" % (i + 1), "张%d" % i, "0571-8800%04d" % i, "杭州市西湖区文三路%d号" % (100 + i)])
    d.table(rows, ruled=True, small=True)
    d.para("如有变动，请及时通知办公室。")
    d.para("本表自发布之日起执行。")
    d.write(os.path.join(out, "small_table"))


def letters(out):
    d = Doc()
    for i in range(3):
        if i == 0:
            d.para("尊敬的客户：")
        else:
            d.page_break("尊敬的客户：")
        d.para("感谢您一直以来对本公司的支持。" + ZH[0] + ZH[1], indent=0.85, justify=True)
        d.para("特此函告。", indent=0.85)
        d.para("岚序公司客户服务部")
    d.write(os.path.join(out, "letters"))


def bench_set(out, count):
    rng = random.Random(2024)
    for i in range(count):
        d = Doc()
        s = (115, 130, 150, 175, 200)[i % 5]
        d.heading(1, "报告之%d" % i)
        for k in range(6):
            if k == 2:
                d.heading(2, "第%d节　情况说明" % k)
            d.para([(None, zh(rng, 2)), ("B", "重点工作"), (None, zh(rng, 1)), ("I", "Key Results"),
                    (None, zh(rng, 1))], spacing=s,
                   indent=0.85, justify=True, space=0)
            if i % 3 == 0 and k == 1:
                d.picture(os.path.join(out, "pic.jpg"), 6, 4.5)
            if i % 2 == 0 and k == 3:
                d.table([["项目", "计划", "完成"], ["甲", "10", "9"], ["乙", "20", "21"], ["丙", "5", "5"]],
                        ruled=i % 4 == 0)
        d.write(os.path.join(out, "bench_%03d" % i))


if __name__ == "__main__":
    out = sys.argv[1]
    if len(sys.argv) > 2:
        bench_set(out, int(sys.argv[2]))
    else:
        spacing(out, "zh")
        spacing(out, "en")
        tables(out)
        pictures(out)
        runs(out)
        running(out)
        columns(out)
        lists(out)
        small_table(out)
        letters(out)
