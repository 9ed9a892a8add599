"""Generates the documents of bench/pdf_paragraphs.sh and scores DOCX paragraphs against them.

  pdf_paragraphs.py make DIR COUNT         writes DIR/doc_NNN.fodt and .paragraphs.txt
  pdf_paragraphs.py score DIR DOCX_DIR     prints boundary precision, recall, F1 and text match

A paragraph end is known by the 16 characters before it (white space left out), so a tool that
puts blocks in another order is not punished twice. Documents mix one and two columns, Chinese,
English and mixed paragraphs, headings, indents or spacing, ragged and justified (hyphenated)
text, at sizes from 10 to 13 points; most run over several pages.
"""
import os
import random
import re
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "data", "paragraphs"))
from fodt_doc import write_doc  # noqa: E402

EN = """A batch converter turns a pile of documents into the format the user needs.
Every file that is finished, skipped or cannot be read leaves one line in the log.
Pages without a text layer are rendered to pictures and recognised page by page.
The program never replaces an existing file; a number is added to the new name instead.
Headings receive heading styles, so the document can be edited at once.
On a page set in two columns the left column is read before the right one.
A stop request ends the work after the current page and keeps what was read.
Characteristically, international organisations require comprehensive documentation.
Straightforward implementation descriptions make interoperability considerably easier.
The quick brown fox jumps over the lazy dog while the printer warms up.
Numbers such as 2024, 3.14 and 42 appear in reports, invoices and contracts.
Nevertheless, contemporary manufacturers occasionally underestimate responsibilities.""".split("\n")
ZH = """批量转换工具可以把多个文件一次性转换为目标格式。
扫描得到的文件没有文字层，程序会先把每一页渲染成图片。
输出文件从不覆盖已有文件，而是在文件名后面加上编号。
同一段落的多行文字会被重新连接成一个段落，标题会使用标题样式。
双栏排版的论文先读完左栏，再读右栏。
如果用户按下停止按钮，程序会在当前页面处理完之后停下来。
日志中的每一行都记录了一个文件的处理结果。
识别完成后，文字按页面顺序写入输出文件。
用户打开文档后可以直接编辑，而不必手工删除换行。
这样得到的文字顺序与读者阅读的顺序一致。""".split("\n")


def paragraph(rng, language):
    pool = {"en": EN, "zh": ZH}
    if language == "mixed":
        picks = [rng.choice(rng.choice([EN, ZH])) for _ in range(rng.randint(2, 6))]
    else:
        picks = [rng.choice(pool[language]) for _ in range(rng.randint(1, 6))]
    return " ".join(picks) if language == "en" else "".join(
        p if p.endswith("。") else p + " " for p in picks).strip()


def make(folder, count):
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        rng = random.Random(n)
        language = ["en", "zh", "mixed"][n % 3]
        justify = rng.random() < 0.5
        columns = 2 if n % 2 else 1
        doc = [("h1", "Document %d 文档 %d" % (n, n))]
        for _ in range(rng.randint(8, 30)):
            if rng.random() < 0.12:
                doc.append(("h2", "Section 第 %d 节" % rng.randint(1, 99)))
            doc.append(("j" if justify else "p", paragraph(rng, language)))
        indent = 0.7 if rng.random() < 0.4 else 0.0
        write_doc(os.path.join(folder, "doc_%03d" % n), doc, columns=columns, columns_from=1,
                  size=rng.choice([10, 11, 12, 13]), indent=indent,
                  space=0.0 if indent else 0.2)


def docx_paragraphs(path):
    with zipfile.ZipFile(path) as z:
        xml = z.read("word/document.xml").decode("utf-8")
    out = []
    for p in re.findall(r"<w:p[ >].*?</w:p>", xml, re.S):
        text = "".join(re.findall(r"<w:t(?: [^>]*)?>([^<]*)</w:t>", p))
        if text.strip():
            out.append(text)
    return out


def squeeze(s):
    return re.sub(r"\s+", "", s.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">"))


def ends(paragraphs):
    keys = set()
    for p in paragraphs:
        tail = squeeze(p.lstrip("#").strip())[-16:]
        if tail:
            keys.add(tail)
    return keys


def score(folder, docx_folder):
    hits = got_n = want_n = same = total = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".paragraphs.txt"):
            continue
        base = name[: -len(".paragraphs.txt")]
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            want = [l for l in f.read().split("\n") if l]
        docx = os.path.join(docx_folder, base + ".docx")
        got = docx_paragraphs(docx) if os.path.exists(docx) else []
        g, w = ends(got), ends(want)
        hits += len(g & w)
        got_n += len(g)
        want_n += len(w)
        total += 1
        same += sorted(squeeze("".join(got))) == sorted(squeeze("".join(l.lstrip("#").strip() for l in want)))
    p = hits / got_n if got_n else 0
    r = hits / want_n if want_n else 0
    f1 = 2 * p * r / (p + r) if p + r else 0
    print("%.3f %.3f %.3f %d/%d" % (p, r, f1, same, total))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]))
    else:
        score(sys.argv[2], sys.argv[3])
