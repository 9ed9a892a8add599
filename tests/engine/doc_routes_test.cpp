// DOC sources through the real LibreOffice, on DOC files LibreOffice made from the flat ODF
// fixtures (tests/data/doc/README.md): the DOCX it makes takes the path Word's DOCX takes.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "common/process.h"
#include "engine/routes.h"
#include "formats/docx/docx.h"
#include "formats/images/image.h"
#include "formats/images/image_pdf.h"
#include "formats/office/office_session.h"
#include "formats/pdf/pdf_text_layers.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

using namespace lx;

namespace {

class DocRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_.tools.soffice = detect_soffice_cmd();
        ASSERT_TRUE(ctx_.tools.soffice.has_value()) << "the tests need the real LibreOffice";
        // As a batch has it: the routes reach LibreOffice through the batch's session only.
        ctx_.office = &office_.emplace(*ctx_.tools.soffice);
        ASSERT_TRUE(work_.isValid());
        out_ = work_.filePath("out");
        QDir().mkpath(out_);
    }
    QString source(const QString& fixture, const QString& name) {
        const QString path = work_.filePath(name);
        EXPECT_TRUE(QFile::copy(test::data_path("doc/" + fixture), path));
        return path;
    }
    QStringList lines() { return std::exchange(logged_, {}); }
    // What is left once the session has ended, as at a batch's end.
    QStringList left_behind() {
        ctx_.office = nullptr;
        office_.reset();
        return tmp_.entries();
    }
    // A route run as the batch runs it, through the batch's LibreOffice session.
    FileResult through_session(const std::function<FileResult()>& route) { return route(); }

    QTemporaryDir work_;  // made before the temporary folder is redirected
    test::PrivateTempFolder tmp_;
    QString out_;
    QStringList logged_;
    StopFlag stop_;
    std::optional<OfficeSession> office_;
    RouteContext ctx_ = [this] {
        RouteContext ctx{BatchPlan()};
        ctx.log_sink = [this](const QString& line) { logged_.append(line); };
        ctx.stop = &stop_;
        return ctx;
    }();
};

TEST_F(DocRoutes, DocToDocxIsLibreOfficesDocx) {
    const QString src = source("paragraphs.doc", "段落.doc");
    const FileResult r = through_session(
        [&] { return convert_to_docx(ctx_, SourceFile::at(classify_source(src), out_)); });
    EXPECT_EQ(r.outcome, FileOutcome::Done);
    EXPECT_EQ(r.output, out_ + "/段落.docx");
    EXPECT_EQ(file_result_line(r), QStringLiteral("[OK] 段落.doc -> 段落.docx（DOC->DOCX）"));
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(read_docx_text(out_ + "/段落.docx"),
              read_docx_text(test::data_path("docx/paragraphs.docx")));
    EXPECT_TRUE(left_behind().isEmpty()) << left_behind().join(' ').toStdString();
}

TEST_F(DocRoutes, DocToTxtReadsTheTextAndThePictures) {
    const QString src = source("rich.doc", "rich.doc");
    ctx_.extract_images = true;
    const FileResult r = through_session(
        [&] { return convert_to_txt(ctx_, SourceFile::at(classify_source(src), out_)); });
    EXPECT_EQ(r.outcome, FileOutcome::Done);
    EXPECT_EQ(r.output, out_ + "/rich.txt");
    const QString pictures = QDir::toNativeSeparators(out_ + "/rich_images");
    EXPECT_EQ(lines(),
              QStringList({QStringLiteral("[INFO] rich.doc 提取图片 2 张 -> ") + pictures}));
    const QString text = QString::fromUtf8(test::read_file(out_ + "/rich.txt"));
    const QString from_docx = read_docx_text(test::data_path("docx/rich.docx"));
    for (const QString& line : from_docx.split('\n', Qt::SkipEmptyParts).mid(0, 3)) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    }
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(left_behind().isEmpty()) << left_behind().join(' ').toStdString();
}

// A DOCX named .doc is read as the DOCX it is, for every target: said once, and LibreOffice is
// never started for it.
TEST_F(DocRoutes, ADocxNamedDocIsReadDirectly) {
    const QString src = work_.filePath("伪装.doc");
    ASSERT_TRUE(QFile::copy(test::data_path("docx/paragraphs.docx"), src));
    const QString text = read_docx_text(test::data_path("docx/paragraphs.docx"));
    OfficeSession office(*ctx_.tools.soffice);
    ctx_.office = &office;
    const SourceFile file = SourceFile::at(classify_source(src), out_);
    EXPECT_EQ(file.kind, SourceKind::DisguisedDocx);
    const QString info = QStringLiteral("[INFO] 伪装.doc 实为 DOCX 文件，按其实际格式转换");
    for (const Target target : {Target::Txt, Target::Docx, Target::Pdf}) {
        SCOPED_TRACE(target_name(target).toStdString());
        const FileResult r = convert_file(ctx_, target, file);
        EXPECT_EQ(r.outcome, FileOutcome::Done);
        EXPECT_EQ(r.output, out_ + "/伪装." + target_name(target));
        EXPECT_EQ(lines(), QStringList{info});
    }
    EXPECT_EQ(QString::fromUtf8(test::read_file(out_ + "/伪装.txt")), text);
    EXPECT_EQ(read_docx_text(out_ + "/伪装.docx"), text);
    EXPECT_EQ(office.starts(), 0);
    EXPECT_FALSE(office.running());
    ctx_.office = nullptr;
}

TEST_F(DocRoutes, WithoutLibreOfficeEveryTargetNamesBothConverters) {
    ctx_.tools.soffice.reset();
    ctx_.office = nullptr;
    const QString src = source("paragraphs.doc", "a.doc");
    for (const QString target : {"txt", "docx", "pdf"}) {
        SCOPED_TRACE(target.toStdString());
        const QString error = test::error_of([&] {
            convert_file(ctx_, *target_from_name(target),
                         SourceFile::at(classify_source(src), out_));
        });
        EXPECT_TRUE(error.contains("Microsoft Word") && error.contains("LibreOffice"))
            << error.toStdString();
    }
    EXPECT_TRUE(QDir(out_).isEmpty());
    EXPECT_TRUE(left_behind().isEmpty());
}

}  // namespace

// Word files to PDF with their layout kept: LibreOffice's export through the batch's session,
// said so in the log; without the tick, the text is laid out as before. A random file named
// .doc fails with the reason before LibreOffice sees it, and the session leaves nothing behind.
TEST_F(DocRoutes, WordToPdfKeepsTheLayoutThroughTheSession) {
    const QString doc = source("layout.doc", "版式.doc");
    const QString docx = work_.filePath("版式.docx");
    ASSERT_TRUE(QFile::copy(test::data_path("docx/layout.docx"), docx));
    const QString noise = work_.filePath("noise.doc");
    test::write_file(noise, QByteArray(2048, '\x5a'));
    {
        OfficeSession& office = *office_;
        ctx_.keep_layout = true;
        const FileResult from_docx =
            convert_to_pdf(ctx_, SourceFile::at(classify_source(docx), out_));
        const FileResult from_doc =
            convert_to_pdf(ctx_, SourceFile::at(classify_source(doc), out_));
        EXPECT_EQ(file_result_line(from_docx),
                  QStringLiteral("[OK] 版式.docx -> 版式.pdf（保留版式）"));
        EXPECT_EQ(from_doc.outcome, FileOutcome::Done);
        EXPECT_EQ(from_doc.output, out_ + "/版式(1).pdf");
        EXPECT_EQ(from_doc.note, QStringLiteral("（保留版式）"));
        const QString error = test::error_of(
            [&] { convert_to_pdf(ctx_, SourceFile::at(classify_source(noise), out_)); });
        EXPECT_TRUE(error.contains(QStringLiteral("不是有效的 DOC 文件"))) << error.toStdString();
        EXPECT_EQ(office.starts(), 1);
        ctx_.keep_layout = false;
        const FileResult rendered =
            convert_to_pdf(ctx_, SourceFile::at(classify_source(docx), out_));
        EXPECT_EQ(rendered.output, out_ + "/版式(2).pdf");
        EXPECT_EQ(rendered.note, QStringLiteral("（文本渲染）"));
    }
    // The export keeps the picture the text layout drops.
    const auto images = [](const QString& pdf) {
        const ProcessResult r = run_process(QStringLiteral("pdfimages"), {"-list", pdf});
        return QString::fromUtf8(r.std_out).split('\n', Qt::SkipEmptyParts).size() - 2;
    };
    EXPECT_GE(images(out_ + "/版式.pdf"), 1);
    EXPECT_GE(images(out_ + "/版式(1).pdf"), 1);
    EXPECT_EQ(images(out_ + "/版式(2).pdf"), 0);
    EXPECT_TRUE(left_behind().isEmpty()) << left_behind().join(' ').toStdString();
}

// A DOCX that LibreOffice does not lay out in time is laid out from its text, said so in the
// log; a DOC, which only LibreOffice reads, fails with the reason.
TEST_F(DocRoutes, AWordFileLibreOfficeCannotLayOutFallsBackToItsText) {
    const QString docx = work_.filePath("长文.docx");
    ASSERT_TRUE(QFile::copy(test::data_path("docx/layout.docx"), docx));
    const QString doc = source("layout.doc", "长文.doc");
    OfficeSessionLimits no_time;
    no_time.base_ms = no_time.per_mib_ms = no_time.max_ms = 1;
    OfficeSession office(*ctx_.tools.soffice, no_time);
    ctx_.office = &office;
    ctx_.keep_layout = true;
    const FileResult r = convert_to_pdf(ctx_, SourceFile::at(classify_source(docx), out_));
    const QStringList said = lines();
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(
        said[0].startsWith(QStringLiteral("[WARN] 长文.docx 无法保留版式（LibreOffice 转换超时")))
        << said[0].toStdString();
    EXPECT_EQ(file_result_line(r), QStringLiteral("[OK] 长文.docx -> 长文.pdf（文本渲染）"));
    EXPECT_FALSE(test::error_of([&] {
                     convert_to_pdf(ctx_, SourceFile::at(classify_source(doc), out_));
                 }).isEmpty());
    ctx_.office = nullptr;
}

#ifndef _WIN32
namespace {

// A file system of 400 KB mounted at `dir` for the test's life, then filled up: unmounted
// again when done. Needs root; empty `why_not` when it is in place.
class FullDisk {
public:
    explicit FullDisk(const QString& dir) : dir_(dir) {
        QDir().mkpath(dir);
        if (geteuid() != 0) {
            why_not_ = "the test does not run as root";
            return;
        }
        const QByteArray path = QFile::encodeName(dir);
        if (mount("tmpfs", path.constData(), "tmpfs", 0, "size=400k") != 0) {
            why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        fill();
    }
    // Fills what is left, then frees `spare` bytes of it.
    void fill(qint64 spare = 0) const {
        QFile filler(dir_ + "/.filler");
        if (!filler.open(QIODevice::Append)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        if (spare > 0) filler.resize(std::max<qint64>(0, filler.size() - spare));
    }
    ~FullDisk() {
        if (mounted_) umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
    }
    const std::string& why_not() const { return why_not_; }
    // What is there besides the filler.
    QStringList entries() const {
        return QDir(dir_)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QRegularExpression("^(?!\\.filler$)"));
    }

private:
    QString dir_;
    std::string why_not_;
    bool mounted_ = false;
};

}  // namespace

// A full disk fails every write path with the reason and leaves nothing under the output's
// name: LibreOffice's DOCX and PDF copied out when part of each fits, an image PDF and PDFs
// joined with qpdf when the whole output fits in the last buffer, written out at the close.
TEST_F(DocRoutes, AFullDiskFailsAndLeavesNoOutput) {
    const QString full = work_.filePath("full");
    const FullDisk disk(full);
    if (!disk.why_not().empty()) GTEST_SKIP() << "full-disk test skipped: " << disk.why_not();
    // Room for the start of a file, not for a whole one: the copy stops at a short write.
    disk.fill(4096);
    const QString doc = source("rich.doc", "a.doc");
    const QString docx = work_.filePath("b.docx");
    ASSERT_TRUE(QFile::copy(test::data_path("docx/layout.docx"), docx));
    {
        OfficeSession office(*ctx_.tools.soffice);
        ctx_.office = &office;
        ctx_.keep_layout = true;
        for (const auto& [name, convert] :
             std::vector<std::pair<const char*, std::function<void()>>>{
                 {"DOC -> DOCX",
                  [&] { convert_to_docx(ctx_, SourceFile::at(classify_source(doc), full)); }},
                 {"DOC -> PDF",
                  [&] { convert_to_pdf(ctx_, SourceFile::at(classify_source(doc), full)); }},
                 {"DOCX -> PDF",
                  [&] { convert_to_pdf(ctx_, SourceFile::at(classify_source(docx), full)); }},
             }) {
            SCOPED_TRACE(name);
            const QString error = test::error_of(convert);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(disk.entries(), QStringList());
        }
        ctx_.office = nullptr;
    }
    EXPECT_EQ(lines().filter("[OK]"), QStringList());
    disk.fill();
    const QString tiny = test::data_path("ocr/blank.png");
    EXPECT_FALSE(test::error_of([&] {
                     write_image_pdf(test::read_file(tiny), Image::open_file_pages(tiny), {},
                                     full + "/image.pdf");
                 }).isEmpty());
    EXPECT_FALSE(test::error_of([&] {
                     join_pdf_pages({test::data_path("ocr/tiny.pdf")}, full + "/joined.pdf");
                 }).isEmpty());
}
#endif  // a tmpfs is mounted only where there is one
