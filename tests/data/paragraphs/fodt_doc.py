"""Writes a flat ODF text document and, beside it, the paragraphs it holds.

Used by make.sh here (the fixtures) and by bench/pdf_paragraphs.sh (a larger generated set).
A document is a list of (kind, text): kind "h1" or "h2" for a heading, "p" for a left-aligned
paragraph, "j" for a justified one whose long words carry soft hyphens (so LibreOffice
hyphenates them at line ends without a hyphenation dictionary). The paragraphs file has one
paragraph per line, headings marked "# " and "## ".
"""
from xml.sax.saxutils import escape

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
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
    fo:font-size="{size}pt" style:font-size-asian="{size}pt" fo:language="en" fo:country="US"/>
  </style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P" style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="{space}cm" fo:text-indent="{indent}cm"/>
  </style:style>
  <style:style style:name="J" style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="{space}cm" fo:text-indent="{indent}cm" fo:text-align="justify"/>
  </style:style>
  <style:style style:name="H1" style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.3cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="{h1}pt" style:font-size-asian="{h1}pt" fo:font-weight="bold" style:font-weight-asian="bold"/>
  </style:style>
  <style:style style:name="H2" style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0.3cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="{h2}pt" style:font-size-asian="{h2}pt" fo:font-weight="bold" style:font-weight-asian="bold"/>
  </style:style>
  <style:style style:name="Sect" style:family="section">
   <style:section-properties><style:columns fo:column-count="{columns}" fo:column-gap="1cm"/></style:section-properties>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>
"""
TAIL = " </office:text></office:body>\n</office:document>\n"
STYLE = {"h1": "H1", "h2": "H2", "p": "P", "j": "J"}
MARK = {"h1": "# ", "h2": "## ", "p": "", "j": ""}


def soft_hyphens(text):
    """Long Latin words get a soft hyphen after every third letter (at least three at the end)."""
    words = []
    for word in text.split(" "):
        if len(word) >= 8 and word.isascii() and word.isalpha():
            cut = [word[i:i + 3] for i in range(0, len(word) - 3, 3)]
            rest = word[len("".join(cut)):]
            word = "\u00ad".join(cut + [rest])
        words.append(word)
    return " ".join(words)


def write_doc(base, paragraphs, columns=1, columns_from=0, size=12, space=0.2, indent=0.0):
    """Writes base.fodt and base.paragraphs.txt; paragraphs before columns_from span the page."""
    with open(base + ".fodt", "w", encoding="utf-8") as out:
        out.write(HEAD.format(size=size, space=space, indent=indent, columns=columns,
                              h1=round(size * 1.75), h2=round(size * 1.35)))
        for i, (kind, text) in enumerate(paragraphs):
            if columns > 1 and i == columns_from:
                out.write('  <text:section text:style-name="Sect" text:name="Columns">\n')
            shown = soft_hyphens(text) if kind == "j" else text
            out.write('   <text:p text:style-name="%s">%s</text:p>\n' % (STYLE[kind], escape(shown)))
        if columns > 1:
            out.write("  </text:section>\n")
        out.write(TAIL)
    with open(base + ".paragraphs.txt", "w", encoding="utf-8") as out:
        for kind, text in paragraphs:
            out.write(MARK[kind] + text + "\n")
