"""Scores DOCX files against the truth make_rich.py wrote for their sources.

Usage: python3 pdf_to_docx.py SRC_DIR DOCX_DIR
Prints: paragraph F1, table-cell recall, pictures found/expected, bold recall, italic recall.
A paragraph counts when its text (white space aside) is one of the source's body paragraphs;
a table cell when its text is the text of a Word table cell; a bold or italic run when its text
lies in runs of that style (direct, or by a character or paragraph style). Headings are body
paragraphs here too. LibreOffice's import sets each line in a frame of its own, so its
paragraphs are lines.
"""
import glob
import json
import os
import re
import sys
import zipfile

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def squeeze(s):
    return re.sub(r"\s+", "", s)


def read_docx(path):
    import xml.etree.ElementTree as ET
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("word/document.xml"))
        styles = ET.fromstring(z.read("word/styles.xml")) if "word/styles.xml" in z.namelist() else None
    # Bold and italic that styles give (character and paragraph styles, through basedOn).
    own, based = {}, {}
    for st in (styles.iter(W + "style") if styles is not None else []):
        sid = st.get(W + "styleId")
        rpr = st.find(W + "rPr")
        flags = set()
        if rpr is not None:
            for tag, name in (("b", "bold"), ("i", "italic")):
                el = rpr.find(W + tag)
                if el is not None and el.get(W + "val") not in ("0", "false"):
                    flags.add(name)
        own[sid] = flags
        b = st.find(W + "basedOn")
        if b is not None:
            based[sid] = b.get(W + "val")

    def style_flags(sid, depth=0):
        if sid is None or depth > 8:
            return set()
        return own.get(sid, set()) | style_flags(based.get(sid), depth + 1)
    body = root.find(W + "body")
    paras, cells, bold, italic, drawings = [], [], [], [], 0

    def runs_of(p):
        nonlocal drawings
        ppr = p.find(W + "pPr")
        pstyle = ppr.find(W + "pStyle") if ppr is not None else None
        para_flags = style_flags(pstyle.get(W + "val")) if pstyle is not None else set()
        for r in p.iter(W + "r"):
            text = "".join(t.text or "" for t in r.iter(W + "t"))
            rpr = r.find(W + "rPr")
            flags = set(para_flags)
            if rpr is not None:
                rs = rpr.find(W + "rStyle")
                if rs is not None:
                    flags |= style_flags(rs.get(W + "val"))
                for tag, name in (("b", "bold"), ("i", "italic")):
                    el = rpr.find(W + tag)
                    if el is not None:
                        if el.get(W + "val") in ("0", "false"):
                            flags.discard(name)
                        else:
                            flags.add(name)
            if "bold" in flags:
                bold.append(text)
            if "italic" in flags:
                italic.append(text)
        drawings += len(list(p.iter(W + "drawing"))) + len(list(p.iter(W + "pict")))

    def text_of(p):
        return "".join(t.text or "" for t in p.iter(W + "t"))

    for el in body:
        if el.tag == W + "p":
            runs_of(el)
            t = text_of(el)
            if squeeze(t):
                paras.append(t)
        elif el.tag == W + "tbl":
            for tc in el.iter(W + "tc"):
                cells.append("".join(text_of(p) for p in tc.iter(W + "p")))
                for p in tc.iter(W + "p"):
                    runs_of(p)
        else:
            for p in el.iter(W + "p"):
                runs_of(p)
                t = text_of(p)
                if squeeze(t):
                    paras.append(t)
    # Text boxes and frames (LibreOffice's import) hold their paragraphs inside drawings.
    return paras, cells, bold, italic, drawings


def main():
    src, out = sys.argv[1], sys.argv[2]
    hits = ours = truth_n = 0
    cell_hits = cell_n = 0
    pics = pics_n = 0
    b_hits = b_n = i_hits = i_n = 0
    for tj in sorted(glob.glob(os.path.join(src, "*.truth.json"))):
        name = os.path.basename(tj)[: -len(".truth.json")]
        docx = os.path.join(out, name + ".docx")
        truth = json.load(open(tj, encoding="utf-8"))
        tp = [squeeze(p["text"]) for p in truth["paragraphs"]]
        tcells = [squeeze(c) for t in truth["tables"] for row in t["rows"] for c in row]
        truth_n += len(tp)
        cell_n += len(tcells)
        pics_n += truth["pictures"]
        b_n += len(truth["bold"])
        i_n += len(truth["italic"])
        if not os.path.exists(docx):
            continue
        paras, cells, bold, italic, drawings = read_docx(docx)
        ours += len(paras)
        left = list(tp)
        for p in paras:
            if squeeze(p) in left:
                left.remove(squeeze(p))
                hits += 1
        got = [squeeze(c) for c in cells]
        for c in tcells:
            if c in got:
                got.remove(c)
                cell_hits += 1
        pics += min(drawings, truth["pictures"])
        sb = squeeze("".join(bold))
        si = squeeze("".join(italic))
        b_hits += sum(1 for t in truth["bold"] if squeeze(t) in sb)
        i_hits += sum(1 for t in truth["italic"] if squeeze(t) in si)
    p = hits / ours if ours else 0
    r = hits / truth_n if truth_n else 0
    f1 = 2 * p * r / (p + r) if p + r else 0
    ratio = lambda a, b: "%.2f" % (a / b) if b else "-"
    print("%.2f %s %d/%d %s %s" % (f1, ratio(cell_hits, cell_n), pics, pics_n, ratio(b_hits, b_n), ratio(i_hits, i_n)))


if __name__ == "__main__":
    main()
