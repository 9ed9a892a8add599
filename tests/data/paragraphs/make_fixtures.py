"""The paragraph fixtures: known text written as flat ODF, rendered to PDF by make.sh."""
from fodt_doc import write_doc

ZH = [
    "批量转换工具可以把多个文件一次性转换为目标格式。用户只需把文件或文件夹拖到列表中，选择输出格式，然后点击开始按钮，程序就会依次处理每一个文件，并在日志中记录结果。",
    "扫描得到的文件没有文字层，程序会先把每一页渲染成图片，再交给文字识别引擎逐页识别。识别完成后，文字按页面顺序写入输出文件，原来的页面顺序不会改变。",
    "输出文件从不覆盖已有文件。如果目标文件夹里已经有同名文件，程序会自动在文件名后面加上编号，例如报告（1）、报告（2），这样两次转换的结果都能完整保留下来。",
    "转换成文字处理文档时，同一段落的多行文字会被重新连接成一个段落，标题会使用标题样式，用户打开文档后可以直接编辑，而不必手工删除每一行末尾的换行。",
    "双栏排版的论文先读完左栏，再读右栏；横跨两栏的标题和页脚放在栏的前面或后面。这样得到的文字顺序与读者阅读的顺序一致。",
    "如果转换过程中用户按下停止按钮，程序会在当前页面处理完之后停下来，已经读到的内容保存为一个标明未完成的文件，不会冒充完整的结果。",
]
EN = [
    "A batch converter turns a pile of documents into the format the user needs, one file after another, and writes a line to its log for every file it finishes, skips or cannot read.",
    "Pages without a text layer are rendered to pictures first and then recognised by the OCR engine, page by page, so that a scanned contract becomes text that can be searched and edited.",
    "The program never replaces an existing file: when the output folder already holds a file of the same name, a number is added to the new name and both results are kept side by side.",
    "When a PDF becomes a word processing document, the lines of each paragraph are joined again and headings receive heading styles, so the user can start editing at once instead of removing line breaks by hand.",
    "On a page set in two columns the left column is read from top to bottom before the right one, and a title or a footer that spans both columns comes before or after them.",
    "A stop request ends the work after the current page; what has been read so far is saved under a name that marks it as unfinished, so a partial text is never mistaken for the whole document.",
]
HYPHENATED = ("Characteristically, international standardisation organisations require "
              "comprehensive documentation, extraordinarily detailed implementation "
              "descriptions, interoperability demonstrations and straightforward "
              "accessibility considerations before acknowledging any standardised format; "
              "nevertheless, contemporary manufacturers occasionally underestimate "
              "these administrative responsibilities considerably.")

write_doc("chinese", [("h1", "文档格式转换说明")] + [("j", t) for t in ZH], indent=0.85, space=0)
write_doc("english", [("h1", "Converting Documents"), ("p", EN[0]), ("p", EN[1]),
                      ("h2", "Reading Order"), ("p", EN[4]), ("j", HYPHENATED), ("p", EN[2])])
write_doc("mixed", [("j", t) for pair in zip(ZH, EN) for t in pair] +
          [("j", ZH[0] + ZH[3]), ("j", EN[0] + " " + EN[3])], size=15)
write_doc("two_columns", [("h1", "Two Columns 双栏")] +
          [("p", t) for t in (EN[0], ZH[0], EN[4], ZH[4], EN[3], ZH[3])],
          columns=2, columns_from=1, size=11)
# Narrow justified columns: long words leave wide gaps that cut lines into pieces.
write_doc("justified_columns", [("h1", "Justified Columns")] +
          [("j", t) for t in (EN[1], HYPHENATED, EN[5], EN[3], HYPHENATED, EN[2], EN[0],
                              HYPHENATED + " " + EN[4], EN[1] + " " + HYPHENATED)],
          columns=2, columns_from=1, size=11, indent=0.7, space=0)
