#!/usr/bin/python3
"""Helpers of bench/ocr_engines.sh.
  pages SRC_PROSE OUT_DIR COUNT   writes COUNT OpenDocument pages (make.py's layout) of the prose's
                                  sentences in a different order each, in three fonts and sizes,
                                  and each page's text as pageN.txt
  score REF_DIR READ_DIR          prints each degradation's mean character accuracy (white space
                                  removed) over the pages read"""
import os
import random
import re
import sys
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                                "ppocr"))
import make  # noqa: E402  (the test pages' OpenDocument layout)

FONTS = [("Noto Serif CJK SC", "12pt"), ("Noto Sans CJK SC", "10.5pt"), ("WenQuanYi Zen Hei", "14pt")]


def pages(prose, out, count):
    sentences = re.findall(r"[^。！？]+[。！？]", open(prose, encoding="utf-8").read().replace("\n", ""))
    for n in range(1, count + 1):
        rnd = random.Random(n)
        order = sentences[:]
        rnd.shuffle(order)
        paras, cur = [], []
        for s in order:
            cur.append(s)
            if len(cur) >= rnd.randint(2, 4):
                paras.append("".join(cur))
                cur = []
        if cur:
            paras.append("".join(cur))
        font, size = FONTS[n % len(FONTS)]
        body = "".join("<text:p>%s</text:p>\n" % escape(p) for p in paras)
        doc = make.doc(body).replace('"Noto Serif CJK SC"', '"%s"' % font).replace('"12pt"', '"%s"' % size)
        open(os.path.join(out, "page%02d.fodt" % n), "w", encoding="utf-8").write(doc)
        open(os.path.join(out, "page%02d.txt" % n), "w", encoding="utf-8").write("\n".join(paras) + "\n")


def accuracy(ref, read):
    a = [c for c in ref if not c.isspace()]
    b = [c for c in read if not c.isspace()]
    prev = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        cur = [i] + [0] * len(b)
        ai = a[i - 1]
        for j in range(1, len(b) + 1):
            cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ai != b[j - 1]))
        prev = cur
    return max(0.0, 1 - prev[len(b)] / max(1, len(a)))


def score(ref_dir, read_dir):
    totals = {}
    for name in sorted(os.listdir(read_dir)):
        m = re.match(r"(page\d+)_(\w+)\.txt$", name)
        if not m:
            continue
        ref = open(os.path.join(ref_dir, m.group(1) + ".txt"), encoding="utf-8").read()
        got = open(os.path.join(read_dir, name), encoding="utf-8", errors="replace").read()
        totals.setdefault(m.group(2), []).append(accuracy(ref, got))
    for k, v in totals.items():
        print("%s %.4f %d" % (k, sum(v) / len(v), len(v)))


if __name__ == "__main__":
    if sys.argv[1] == "pages":
        pages(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        score(sys.argv[2], sys.argv[3])
