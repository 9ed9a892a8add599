// Whole document batches with the real readers, writers, MuPDF, Poppler and Tesseract: the
// exact messages a batch posts, the files it writes and what they hold.
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "engine/batch_header.h"
#include "engine/batch_paths.h"
#include "engine/batch_request.h"
#include "engine/batch_test_support.h"
#include "formats/docx/docx.h"
#include "formats/docx/zip_writer.h"
#include "formats/pdf/pdf_text_pages.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;
using namespace lx::test;

namespace {

// The text breaks off after "needs", so the expectations built from it do not depend on which
// converter the rest of the message names.
const QString kDocMessage = QStringLiteral("处理 DOC 文件需要");

// Google Test builds a new fixture object for each test, so each starts with its own temporary
// folder holding the same sources and an empty output folder. A test gets a request from
// settings(), hands it to rec.run(), and then compares the recorded messages, the counts and the
// files on disk.
class DocumentBatches : public ::testing::Test {
protected:
    void SetUp() override {
        tools = discover_tools();
        // A fatal failure ends SetUp() here, and Google Test then skips the test body, so a
        // machine without Tesseract reports this one cause instead of a string of wrong messages.
        ASSERT_TRUE(tools.tesseract.has_value()) << "the tests need the real Tesseract";
        // Without Word or LibreOffice a DOC file is refused; doc_routes_test converts real ones.
        tools.soffice.reset();
        src = tmp.filePath("src");
        out = tmp.filePath("out");
        // The output folder has to exist before a test body runs: one test calls QDir::mkdir()
        // inside it, which does not create missing parents.
        QDir().mkpath(out);
        // This and the next source share the base name "report" on purpose. Converted to TXT in
        // one batch they want the same output name, which makes the later one take
        // "report(1).txt".
        copy(data_path("docx/paragraphs.docx"), "report.docx");
        copy(data_path("pdf/three_pages.pdf"), "report.pdf");
        copy(data_path("ocr/scan3.pdf"), "scan.pdf");
        write_file(src + "/utf8.txt", QStringLiteral("第一行\nsecond line\n").toUtf8());
        // Two double-byte characters and three ASCII letters are valid GBK but too little to be
        // certain about, so the DOCX batch expects a warning that names GB18030.
        write_file(src + "/gbk.txt", QByteArray("\xd6\xd0\xce\xc4"
                                                "ABC"));
        // An encoded surrogate: UTF-8 gone wrong, which no other encoding fits better.
        write_file(src + "/unknown.txt", QByteArray("abc\xed\xa0\x80"
                                                    "def"));
        // The content is a sound PDF and only the name is odd: a dot and an extension with nothing
        // before it. The batches expect it to be skipped as unsupported, even for PDF, where
        // report.pdf is skipped as already being one.
        copy(data_path("pdf/three_pages.pdf"), ".pdf");
        write_file(src + "/notes.xyz", "x");
        copy(data_path("pdf/truncated.pdf"), "damaged.pdf");
        // Four bytes are no readable document, and none is needed: the expected errors are about
        // what DOC conversion requires, not about the content.
        write_file(src + "/legacy.doc", QByteArray("\xd0\xcf\x11\xe0", 4));
    }
    // Creates the source folder on first use. QFile::copy() refuses to replace an existing file,
    // so using a name twice within a test is a failure. The assertion returns from this helper
    // only: after a failed copy in SetUp() the test body is skipped, but after one in a test body
    // the rest of that test still runs.
    void copy(const QString& from, const QString& name) {
        QDir().mkpath(src);
        ASSERT_TRUE(QFile::copy(from, src + "/" + name)) << from.toStdString();
    }
    // Keeps the order of the names, which decides both the position in the messages and who gets
    // the unnumbered output name. Nothing checks that the files exist.
    QStringList items(const QStringList& names) const {
        QStringList out_items;
        for (const QString& n : names) out_items.append(src + "/" + n);
        return out_items;
    }
    // Builds a complete request for a test to adjust before the run. The target must be a name
    // that target_from_name() knows, since its result is dereferenced unchecked. The name is also
    // stored for header(), so call this before header(), and again for a batch with another
    // target.
    BatchRequest settings(const QString& target, const QStringList& names) {
        target_ = target;
        BatchRequest s;
        s.out_dir = out;
        s.target = *target_from_name(target);
        s.lang = QStringLiteral("中文");
        // The resolution is passed as text, as it would be typed; one test puts a word here and
        // expects 200 to be used in its place.
        s.dpi_text = QStringLiteral("200");
        s.items = items(names);
        s.tools = tools;
        return s;
    }
    // The header of the last batch built by settings().
    QStringList header() const { return document_batch_header(*target_from_name(target_), out); }
    QString out_file(const QString& name) const { return out + "/" + name; }
    // Lists the top level of the output folder by name. Folders are included, so a stray picture
    // folder or a leftover directory breaks a comparison just as an extra file does.
    QStringList written() const {
        return QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir tmp;
    ToolPaths tools;
    QString src, out, target_;
    // Tests that run twice with this one recorder expect the result and the file list to describe
    // the latest run alone.
    BatchRecorder rec;
};

// The order is part of the expectations: outcomes are compared by position, and report.docx comes
// before report.pdf so that the PDF is the one to be numbered. unknown.txt is left out and is used
// in the DOCX batch.
const QStringList kAll = {"report.docx", "report.pdf", "scan.pdf",    "utf8.txt",  "gbk.txt",
                          ".pdf",        "notes.xyz",  "damaged.pdf", "legacy.doc"};

// Joins the expected messages of a whole batch. Position and total come from the list itself, so
// all files must go into one call: with nine files the first is framed as 1 of 9, while two calls
// would start again at 1 with the wrong totals. The closing status is not included; the tests
// append it.
std::vector<Expected> frames(const std::vector<std::pair<QString, std::vector<Expected>>>& files) {
    std::vector<Expected> out;
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
        auto f = file_frame(i + 1, total, files[i].first, files[i].second);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace

TEST_F(DocumentBatches, MixedSourcesToTxt) {
    rec.run(settings("txt", kAll));
    std::vector<Expected> want = frames({
        {"report.docx", {log_line("[OK] report.docx -> report.txt")}},
        {"report.pdf", {log_line("[OK] report.pdf -> report(1).txt")}},
        {"scan.pdf",
         {ocr_pages(3), log_line("[INFO] scan.pdf：无文本层，已 OCR 3 页"),
          log_line("[OK] scan.pdf -> scan.txt")}},
        {"utf8.txt", {log_line("[跳过] utf8.txt 已是 TXT")}},
        {"gbk.txt", {log_line("[跳过] gbk.txt 已是 TXT")}},
        {".pdf", {log_line("[跳过] .pdf 不支持转 TXT")}},
        {"notes.xyz", {log_line("[跳过] notes.xyz 不支持转 TXT")}},
        {"damaged.pdf", {log_line("[错误] damaged.pdf -> ", true)}},
        {"legacy.doc", {log_line("[错误] legacy.doc -> " + kDocMessage, true)}},
    });
    // The counts add up to the nine files: report.docx, report.pdf and scan.pdf converted, four
    // skipped, two failed. A batch that runs to its end closes with progress 100, unlike a stopped
    // one, which carries no progress.
    want.push_back({"status", QStringLiteral("完成：成功 3，跳过 4，失败 2"), 100.0});
    // The last argument holds the same totals as values: done, skipped, failed, and whether the
    // batch was stopped.
    expect_messages(rec, header(), want, {3, 4, 2, false});
    // The same outcomes as values, one per file in list order.
    const std::vector<FileOutcome> outcomes = {
        FileOutcome::Done,    FileOutcome::Done,    FileOutcome::Done,
        FileOutcome::Skipped, FileOutcome::Skipped, FileOutcome::Skipped,
        FileOutcome::Skipped, FileOutcome::Failed,  FileOutcome::Failed};
    // This has to be fatal, because the loop below indexes the recorded files by the length of the
    // expected list.
    ASSERT_EQ(rec.files().size(), outcomes.size());
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const FileResult& f = rec.files()[i];
        SCOPED_TRACE(f.source.toStdString());
        EXPECT_EQ(f.index, static_cast<qsizetype>(i));
        EXPECT_EQ(f.source, src + "/" + kAll[static_cast<qsizetype>(i)]);
        EXPECT_EQ(f.outcome, outcomes[i]);
        // An output path is present exactly when the file was converted; a skipped or failed file
        // must leave it empty.
        EXPECT_EQ(f.output.isEmpty(), outcomes[i] != FileOutcome::Done);
    }
    EXPECT_EQ(rec.files()[2].output, out_file("scan.txt"));
    EXPECT_EQ(rec.files()[2].pages, 3);
    // As a value, the reason comes without the "[跳过]" tag and the file name that the log line puts
    // around it.
    EXPECT_EQ(rec.files()[3].message, QStringLiteral("已是 TXT"));

    // "report(1).txt" sorts before "report.txt" because the parenthesis has a lower code than the
    // dot. The list also shows that the six files skipped or failed left nothing behind.
    EXPECT_EQ(written(), QStringList({"report(1).txt", "report.txt", "scan.txt"}));
    // The file must hold exactly what the reader returns, so a line end added on writing would
    // show up here.
    EXPECT_EQ(QString::fromUtf8(read_file(out_file("report.txt"))),
              read_docx_text(src + "/report.docx"));
    const QString pdf_text = QString::fromUtf8(read_file(out_file("report(1).txt")));
    EXPECT_EQ(pdf_text, read_pdf_pages_by_model(src + "/report.pdf", nullptr).joined());
    // Two empty strings would pass the comparison above; this makes sure that text was really
    // read, up to the last page and including its Chinese.
    EXPECT_TRUE(pdf_text.contains(QStringLiteral("Page three 第三页")));
    // All three pages went through OCR, but the second yields no text. It adds no separator of its
    // own either: one blank line stands between the first page and the third.
    EXPECT_EQ(QString::fromUtf8(read_file(out_file("scan.txt"))),
              QStringLiteral("FIRST PAGE ALPHA\n\nTHIRD PAGE GAMMA"));
}

TEST_F(DocumentBatches, MixedSourcesToDocx) {
    rec.run(settings("docx", {"report.docx", "report.pdf", "utf8.txt", "gbk.txt", "unknown.txt",
                              "notes.xyz", "legacy.doc"}));
    std::vector<Expected> want = frames({
        {"report.docx", {log_line("[跳过] report.docx 已是 DOCX")}},
        {"report.pdf", {log_line("[OK] report.pdf -> report.docx")}},
        {"utf8.txt", {log_line("[OK] utf8.txt -> utf8.docx")}},
        {"gbk.txt",
         {log_line(QStringLiteral("[WARN] gbk.txt 编码不确定，已按 GB18030 读取")),
          log_line("[OK] gbk.txt -> gbk.docx")}},
        {"unknown.txt",
         {log_line(QStringLiteral("[WARN] unknown.txt 编码无法识别，已按 UTF-8 读取")),
          log_line("[OK] unknown.txt -> unknown.docx")}},
        {"notes.xyz", {log_line("[跳过] notes.xyz 不支持转 DOCX")}},
        {"legacy.doc", {log_line("[错误] legacy.doc -> " + kDocMessage, true)}},
    });
    // The two encoding warnings do not change the counts: gbk.txt and unknown.txt are among the
    // four successes.
    want.push_back({"status", QStringLiteral("完成：成功 4，跳过 2，失败 1"), 100.0});
    expect_messages(rec, header(), want, {4, 2, 1, false});

    // This report.docx was made from report.pdf. The source report.docx was skipped and so did not
    // use up the name.
    EXPECT_EQ(written(), QStringList({"gbk.docx", "report.docx", "unknown.docx", "utf8.docx"}));
    EXPECT_EQ(read_docx_text(out_file("utf8.docx")), QStringLiteral("第一行\nsecond line"));
    EXPECT_EQ(read_docx_text(out_file("gbk.docx")), QStringLiteral("中文ABC"));
    // The three ill-formed bytes disappear without a replacement character; the log warning is the
    // only trace of them.
    EXPECT_EQ(read_docx_text(out_file("unknown.docx")), QStringLiteral("abcdef"));
    EXPECT_TRUE(
        read_docx_text(out_file("report.docx")).contains(QStringLiteral("Page two 第二页")));
}

// Text sources whose encoding is hard to tell: what each is read as, and what the log says.
TEST_F(DocumentBatches, TextSourcesOfHardEncodings) {
    // "中文拼音：" a four-byte character and "其余中文内容保持不变。" in GB18030: too short for
    // the charset detector, which may name a Western code page.
    QStringEncoder gb("GB18030");
    const QString short_text = QStringLiteral("中文拼音：\U00020001其余中文内容保持不变。\r\n");
    const QByteArray short_gb = gb.encode(short_text);
    // Sixteen characters of two bytes, one of four and the two-byte line end make 38 bytes. The
    // assertion keeps the sample short if its text is edited, since a longer one would no longer
    // test the hard case.
    ASSERT_LT(short_gb.size(), 48);
    write_file(src + "/short.txt", short_gb);
    // UTF-16LE with its mark and a high surrogate whose pair is missing.
    write_file(src + "/utf16.txt", QByteArray("\xff\xfe\x2d\x4e\x3d\xd8\x87\x65\x0a\x00", 10));
    const QString web = QStringLiteral("这一行来自网页，是 UTF-8 编码。\n");
    const QString old = QStringLiteral("这一行来自旧文件，是 GBK 编码。\n");
    // One GBK line between two UTF-8 lines: the warning must count 1 line as GB18030, and the
    // UTF-8 after it must be read correctly again.
    write_file(src + "/mixed.txt", web.toUtf8() + gb.encode(old) + web.toUtf8());
    QByteArray random;
    quint32 x = 7;
    // The fixed seed gives the same bytes on every run. Unsigned arithmetic wraps at 32 bits, and
    // the top byte is taken because the low bits of such a generator repeat in short cycles.
    for (int i = 0; i < 2000; ++i) random.append(char((x = x * 1103515245u + 12345u) >> 24));
    write_file(src + "/random.txt", random);

    rec.run(settings("docx", {"short.txt", "utf16.txt", "mixed.txt", "random.txt"}));
    std::vector<Expected> want = frames({
        {"short.txt", {log_line("[OK] short.txt -> short.docx")}},
        {"utf16.txt",
         {log_line(QStringLiteral("[WARN] utf16.txt 有 1 处不符合 UTF-16LE 编码，已替换为 \uFFFD")),
          log_line("[OK] utf16.txt -> utf16.docx")}},
        {"mixed.txt",
         {log_line(QStringLiteral(
              "[WARN] mixed.txt 混用两种编码：1 行按 GB18030 读取，其余按 UTF-8 读取")),
          log_line("[OK] mixed.txt -> mixed.docx")}},
        {"random.txt",
         {log_line(QStringLiteral(
             "[跳过] random.txt 不是文本（多为控制字符或无法解码的字节），未转换"))}},
    });
    want.push_back({"status", QStringLiteral("完成：成功 3，跳过 1，失败 0"), 100.0});
    expect_messages(rec, header(), want, {3, 1, 0, false});

    EXPECT_EQ(written(), QStringList({"mixed.docx", "short.docx", "utf16.docx"}));
    // The sample ends in a line break that does not come back from the DOCX, hence trimmed(). The
    // character beyond U+FFFF must survive the round trip.
    EXPECT_EQ(read_docx_text(out_file("short.docx")), short_text.trimmed());
    // The unit D83D is followed by 6587, which is no low surrogate. Only D83D becomes U+FFFD,
    // matching the one place counted in the warning, and 6587 is still read as 文.
    EXPECT_EQ(read_docx_text(out_file("utf16.docx")), QStringLiteral("中\uFFFD文"));
    EXPECT_EQ(read_docx_text(out_file("mixed.docx")), (web + old + web).trimmed());
}

TEST_F(DocumentBatches, MixedSourcesToPdf) {
    rec.run(settings("pdf", {"report.pdf", "report.docx", "utf8.txt", ".pdf", "legacy.doc"}));
    std::vector<Expected> want = frames({
        {"report.pdf", {log_line("[跳过] report.pdf 已是 PDF")}},
        {"report.docx", {log_line("[OK] report.docx -> report.pdf（文本渲染）")}},
        {"utf8.txt", {log_line("[OK] utf8.txt -> utf8.pdf（文本渲染）")}},
        {".pdf", {log_line("[跳过] .pdf 不支持转 PDF")}},
        {"legacy.doc", {log_line("[错误] legacy.doc -> DOC 转 PDF 需要 Windows", true)}},
    });
    want.push_back({"status", QStringLiteral("完成：成功 2，跳过 2，失败 1"), 100.0});
    expect_messages(rec, header(), want, {2, 2, 1, false});

    // The report.pdf here comes from report.docx; the source PDF of that name was skipped, not
    // copied.
    EXPECT_EQ(written(), QStringList({"report.pdf", "utf8.pdf"}));
    // Poppler's pdftotext reads the result back, with "-" sending the text to standard output, so
    // the check covers what another program can extract from the file.
    const QString text = QString::fromUtf8(run_tool("pdftotext", {out_file("utf8.pdf"), "-"}));
    EXPECT_TRUE(text.contains(QStringLiteral("第一行"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("second line")));
    const QString docx_text =
        QString::fromUtf8(run_tool("pdftotext", {out_file("report.pdf"), "-"}));
    EXPECT_TRUE(docx_text.contains(QStringLiteral("第二段")));
}

TEST_F(DocumentBatches, ExistingOutputsAreNeverOverwritten) {
    write_file(out_file("utf8.docx"), "keep me");
    // A folder can occupy an output name as well as a file can, so gbk.txt has to move on to
    // "gbk(1).docx".
    QDir(out).mkdir("gbk.docx");
    rec.run(settings("docx", {"utf8.txt", "gbk.txt"}));
    EXPECT_EQ(read_file(out_file("utf8.docx")), "keep me");
    EXPECT_TRUE(QFileInfo::exists(out_file("utf8(1).docx")));
    EXPECT_TRUE(QFileInfo::exists(out_file("gbk(1).docx")));
}

TEST_F(DocumentBatches, ForcedOcrAndPicturesOfWordFiles) {
    copy(data_path("docx/rich.docx"), "rich.docx");
    BatchRequest s = settings("txt", {"report.pdf", "rich.docx", "report.docx"});
    s.force_ocr = true;
    s.extract_images = true;
    // The pages pair English with Chinese, as in "Page three 第三页". Recognition set to English
    // should not produce the Chinese part, so its absence below tells OCR text from the text
    // layer.
    s.lang = QStringLiteral("英文");
    rec.run(s);
    // The log shows paths with the separators of the platform, so the expected lines need the same
    // conversion.
    const QString rich_images = QDir::toNativeSeparators(out + "/rich_images");
    const QString report_images = QDir::toNativeSeparators(out + "/report_images");
    std::vector<Expected> want = frames({
        {"report.pdf", {ocr_pages(3), log_line("[OK] report.pdf -> report.txt")}},
        {"rich.docx",
         {log_line(QStringLiteral("[INFO] rich.docx 提取图片 2 张 -> ") + rich_images),
          log_line("[OK] rich.docx -> rich.txt")}},
        {"report.docx",
         {log_line(QStringLiteral("[INFO] report.docx 未找到图片")),
          log_line("[OK] report.docx -> report(1).txt")}},
    });
    want.push_back({"status", QStringLiteral("完成：成功 3，跳过 0，失败 0"), 100.0});
    expect_messages(rec, header(), want, {3, 0, 0, false});
    // Read by OCR although the PDF has a text layer: Tesseract's words, not the layer's.
    const QString ocr = QString::fromUtf8(read_file(out_file("report.txt")));
    EXPECT_TRUE(ocr.contains("Page one")) << ocr.toStdString();
    EXPECT_FALSE(ocr.contains(QStringLiteral("第一页")));
    // The folder must hold as many pictures as the log line claims.
    EXPECT_EQ(QDir(rich_images).entryList(QDir::Files).size(), 2);
    // No picture, no folder, and no line names one.
    EXPECT_FALSE(QDir(report_images).exists());
}

// With folders kept, the files found by adding a folder go to the same subfolders of the output
// folder, numbered within their own subfolder only; a file added as it is goes to the top.
TEST_F(DocumentBatches, KeptFoldersRepeatTheSubfolders) {
    const QString root = tmp.filePath("年报");
    for (const QString& name : {QStringLiteral("一月/a.txt"), QStringLiteral("二月/a.txt"),
                                QStringLiteral("二月/深/a.txt"), QStringLiteral("a.txt")}) {
        write_file(root + "/" + name, "x");
    }
    write_file(src + "/a.txt", "y");
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        // This removes the output folder itself, not just its content. Without it the second round
        // would find the names of the first taken and number its files differently, and the run
        // also has to create the folder again.
        QDir(out).removeRecursively();
        BatchRequest s = settings("docx", {});
        s.keep_folders = keep;
        const ExpandedPaths found =
            expand_batch_paths(BatchKind::Documents, {root, src + "/a.txt"}, true);
        // Items and subfolders must come from the same expansion, as the subfolders say where
        // these very items belong.
        s.items = found.items;
        s.subfolders = found.subfolders;
        rec.run(s);
        // Four files lie below the added folder and one was added by itself; both rounds convert
        // all five.
        EXPECT_EQ(rec.result().done, 5);
        QStringList written_files;
        QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) written_files << QDir(out).relativeFilePath(it.next());
        // QDirIterator promises no order, so the paths are sorted before they are compared.
        written_files.sort();
        // With folders kept, only the a.txt directly in the added folder and the one added by
        // itself meet at the top, giving a.docx and a(1).docx, while the other three stay
        // unnumbered in their subfolders. Without them all five meet in one folder and the numbers
        // run to 4.
        const QStringList want =
            keep
                ? QStringList{"a(1).docx", "a.docx", "一月/a.docx", "二月/a.docx", "二月/深/a.docx"}
                : QStringList{"a(1).docx", "a(2).docx", "a(3).docx", "a(4).docx", "a.docx"};
        EXPECT_EQ(written_files, want);
        // With kept folders the log names each file by its path below the added folder, so
        // that two files of one name can be told apart.
        QStringList shown;
        for (const FileResult& f : rec.files()) shown << f.shown;
        shown.sort();
        const QStringList want_shown =
            keep ? QStringList{"a.txt", "a.txt", "一月/a.txt", "二月/a.txt", "二月/深/a.txt"}
                 : QStringList{"a.txt", "a.txt", "a.txt", "a.txt", "a.txt"};
        EXPECT_EQ(shown, want_shown);
    }
}

// A Word file of pictures alone is said to have nothing to read, not passed as an empty [OK].
TEST_F(DocumentBatches, AWordFileOfPicturesOnlyIsSaidSo) {
    copy(data_path("docx/pictures_only.docx"), "pics.docx");
    rec.run(settings("txt", {"pics.docx"}));
    std::vector<Expected> want = frames(
        {{"pics.docx",
          {log_line(QStringLiteral("[WARN] pics.docx 没有可读取的文字（仅含嵌入对象或图片）")),
           log_line("[OK] pics.docx -> pics.txt")}}});
    // The file still counts as converted: having no text to read is a warning, not a failure.
    want.push_back({"status", QStringLiteral("完成：成功 1，跳过 0，失败 0"), 100.0});
    expect_messages(rec, header(), want, {1, 0, 0, false});
}

// A Word file whose only text stands in a header is said to have none in its body.
TEST_F(DocumentBatches, AWordFileWithTextOnlyInAHeaderIsSaidSo) {
    const QByteArray w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // A minimal package: the body is one empty paragraph, and the header is tied to the document
    // by its relationship alone, with no section properties naming it. The reader therefore has to
    // follow the relationships to know that there is header text to warn about.
    write_file(src + "/head.docx",
               docx::build_zip(
                   {{"_rels/.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"r1\" Type=\"" +
                         rel + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                    {"word/document.xml",
                     "<w:document xmlns:w=\"" + w + "\"><w:body><w:p/></w:body></w:document>"},
                    {"word/_rels/document.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"r2\" Type=\"" +
                         rel + "/header\" Target=\"header1.xml\"/></Relationships>"},
                    {"word/header1.xml", "<w:hdr xmlns:w=\"" + w +
                                             "\"><w:p><w:r><w:t>页眉</w:t></w:r></w:p></w:hdr>"}}));
    rec.run(settings("txt", {"head.docx"}));
    std::vector<Expected> want =
        frames({{"head.docx",
                 {log_line(QStringLiteral(
                      "[WARN] head.docx 正文没有文字（页眉、页脚或批注中的文字不转换）")),
                  log_line("[OK] head.docx -> head.txt")}}});
    want.push_back({"status", QStringLiteral("完成：成功 1，跳过 0，失败 0"), 100.0});
    expect_messages(rec, header(), want, {1, 0, 0, false});
}

// A character that no font of the machine can draw is counted in the log, not passed over.
TEST_F(DocumentBatches, UndrawableCharactersAreCounted) {
    // U+0378 is unassigned: no font has a glyph for it.
    write_file(src + "/odd.txt", QStringLiteral("正文 text \u0378\u0378").toUtf8());
    // The character occurs twice, and the warning says 2: occurrences are counted, not distinct
    // characters. The PDF is written all the same.
    rec.run(settings("pdf", {"odd.txt"}));
    std::vector<Expected> want =
        frames({{"odd.txt",
                 {log_line(QStringLiteral("[WARN] odd.txt：2 个字符无法显示")),
                  log_line(QStringLiteral("[OK] odd.txt -> odd.pdf（文本渲染）"))}}});
    want.push_back({"status", QStringLiteral("完成：成功 1，跳过 0，失败 0"), 100.0});
    expect_messages(rec, header(), want, {1, 0, 0, false});
}

// The one scanned page of a typed PDF is named among the document's pages on the status line.
TEST_F(DocumentBatches, APartialOcrNamesThePageCount) {
    copy(data_path("pdf/typed_and_scanned.pdf"), "mixed.pdf");
    rec.run(settings("txt", {"mixed.pdf"}));
    QStringList ocr_statuses;
    // Checking the kind matters, since log lines can mention OCR too, as the one for scan.pdf does
    // in the TXT batch.
    for (const Recorded& r : rec.take_all()) {
        if (r.kind == "status" && r.text.contains(QStringLiteral("OCR"))) ocr_statuses << r.text;
    }
    // Page 1 of 1 counts the pages that need OCR, and 4 is the length of the document. Comparing
    // the whole list also proves that no status was posted for OCR of the three typed pages.
    EXPECT_EQ(ocr_statuses,
              QStringList{QStringLiteral("处理 1/1: mixed.pdf（OCR 第 1/1 页，共 4 页）")});
}

TEST_F(DocumentBatches, ADpiEntryThatIsNotANumberWarnsAndUses200) {
    BatchRequest s = settings("docx", {"utf8.txt"});
    s.dpi_text = QStringLiteral("高");
    rec.run(s);
    // The warning belongs to the batch and not to a file, so it stands once, before the first
    // file's messages.
    std::vector<Expected> want = {
        log_line(QStringLiteral("[WARN] DPI 不是数字（高），按 200 处理"))};
    for (const Expected& e : frames({{"utf8.txt", {log_line("[OK] utf8.txt -> utf8.docx")}}}))
        want.push_back(e);
    want.push_back({"status", QStringLiteral("完成：成功 1，跳过 0，失败 0"), 100.0});
    expect_messages(rec, header(), want, {1, 0, 0, false});
}

TEST_F(DocumentBatches, StopBeforeTheFirstFileTouchesNothing) {
    rec.stop_at_status(QString());
    rec.run(settings("txt", {"report.docx", "report.pdf"}));
    // No file messages are expected between the header and the closing status. The files not begun
    // appear in none of the counts; only the stopped flag and the note in the status tell that
    // something was left out.
    expect_messages(
        rec, header(),
        {{"status", QStringLiteral("完成：成功 0，跳过 0，失败 0（已停止）"), std::nullopt}},
        {0, 0, 0, true});
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(DocumentBatches, StopDuringTheLastFileStillFinishesIt) {
    // The stop request arrives while the second of two files is being converted; the final
    // status comes without a progress, so a front end keeps the bar where it is.
    rec.stop_at_status(QStringLiteral("处理 2/2"));
    rec.run(settings("txt", {"report.pdf", "report.docx"}));
    std::vector<Expected> want = frames({
        {"report.pdf", {log_line("[OK] report.pdf -> report.txt")}},
        {"report.docx", {log_line("[OK] report.docx -> report(1).txt")}},
    });
    want.push_back(
        {"status", QStringLiteral("完成：成功 2，跳过 0，失败 0（已停止）"), std::nullopt});
    // Both files count as done although the batch is marked as stopped: the request cuts the list
    // short, but this DOCX is still carried through to its output.
    expect_messages(rec, header(), want, {2, 0, 0, true});
}

// A stop in the middle of a PDF keeps the pages read, under a name that says the file is not
// complete; the file counts as neither done nor failed.
TEST_F(DocumentBatches, StopInTheMiddleOfAPdfWritesAnUnfinishedFile) {
    // Set once for both rounds, so the request has to take effect again in the second run. It
    // arrives with the status of the first file, while the PDF is being worked on.
    rec.stop_at_status(QStringLiteral("处理 1/2"));
    for (const char* target : {"txt", "docx"}) {
        SCOPED_TRACE(target);
        // With the marked name already taken, the partial file must be numbered like any other
        // output, after the marker: "scan（未完成）(1).txt".
        write_file(out_file(QStringLiteral("scan（未完成）.") + target), "taken");
        rec.run(settings(target, {"scan.pdf", "utf8.txt"}));
        const auto got = rec.take_all();
        // Guards the fixed index below. Being fatal, it ends the whole test, so a failure for txt
        // means that docx is not tried.
        ASSERT_GE(got.size(), 5u);
        // The layout reader analyses page 1 before it sees the flag, and drops it.
        EXPECT_EQ(
            got[3].text,
            QStringLiteral("[停止] scan.pdf -> scan（未完成）(1).%1：已处理 0/3 页").arg(target));
        // Only scan.pdf is counted, as unfinished. utf8.txt was not begun and appears in no count.
        EXPECT_EQ(got.back().text,
                  QStringLiteral("完成：成功 0，跳过 0，失败 0，未完成 1（已停止）"));
        EXPECT_TRUE(QFileInfo::exists(out_file(QStringLiteral("scan（未完成）(1).") + target)));
        // The plain name must stay free, so that a partial result cannot be taken for the complete
        // one.
        EXPECT_FALSE(QFileInfo::exists(out_file(QStringLiteral("scan.") + target)));
    }
}
