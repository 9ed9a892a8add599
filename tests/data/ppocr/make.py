#!/usr/bin/python3
"""Writes the OpenDocument sources of the PP-OCR test pages (see make.sh): one page of prose,
the same prose in two columns, and a table."""
import sys
from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles>
 <style:default-style style:family="paragraph">
  <style:paragraph-properties fo:margin-bottom="0.25cm" fo:text-indent="0.85cm"/>
  <style:text-properties style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt"
   style:font-size-asian="12pt" style:font-name="Noto Serif CJK SC"/>
 </style:default-style>
</office:styles>
<office:automatic-styles>
 <style:page-layout style:name="pm"><style:page-layout-properties fo:page-width="21cm"
  fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm"
  fo:margin-right="2.5cm">COLUMNS</style:page-layout-properties></style:page-layout>
 <style:style style:name="cell" style:family="table-cell"><style:table-cell-properties
  fo:border="0.5pt solid #000000" fo:padding="0.15cm"/></style:style>
 <style:style style:name="cp" style:family="paragraph"><style:paragraph-properties
  fo:text-indent="0cm" fo:margin-bottom="0cm"/></style:style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm"/>
</office:master-styles>
<office:body><office:text>
"""
TAIL = "</office:text></office:body></office:document>\n"
TWO = '<style:columns fo:column-count="2" fo:column-gap="1cm"/>'


def paragraphs(path):
    return [l.strip() for l in open(path, encoding="utf-8") if l.strip()]


def doc(body, columns=""):
    return HEAD.replace("COLUMNS", columns) + body + TAIL


def main():
    prose, table_txt, out = sys.argv[1], sys.argv[2], sys.argv[3]
    body = "".join("<text:p>%s</text:p>\n" % escape(p) for p in paragraphs(prose))
    open(out + "/page.fodt", "w", encoding="utf-8").write(doc(body))
    open(out + "/columns.fodt", "w", encoding="utf-8").write(doc(body, TWO))
    rows = [l.rstrip("\n").split("|") for l in open(table_txt, encoding="utf-8") if l.strip()]
    t = '<table:table table:name="t"><table:table-column table:number-columns-repeated="%d"/>' % len(rows[0])
    for r in rows:
        t += "<table:table-row>" + "".join(
            '<table:table-cell table:style-name="cell"><text:p text:style-name="cp">%s</text:p>'
            "</table:table-cell>" % escape(c) for c in r) + "</table:table-row>\n"
    t += "</table:table>"
    open(out + "/table.fodt", "w", encoding="utf-8").write(doc(t))


if __name__ == "__main__":
    main()
