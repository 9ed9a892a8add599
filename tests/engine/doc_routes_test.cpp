// DOC sources through the real LibreOffice, on DOC files LibreOffice made from the flat ODF
// fixtures (tests/data/doc/README.md): the DOCX it makes takes the path Word's DOCX takes.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <utility>

#include "common/process.h"
#include "engine/routes.h"
#include "formats/docx.h"
#include "formats/office_session.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;

namespace {

class DocRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_.tools.soffice = detect_soffice_cmd();
        ASSERT_TRUE(ctx_.tools.soffice.has_value()) << "the tests need the real LibreOffice";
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
    // A route run as the batch runs it, through a LibreOffice session of its own, which has
    // ended (and removed its scratch folder) when this returns.
    FileResult through_session(const std::function<FileResult()>& route) {
        OfficeSession office(*ctx_.tools.soffice);
        ctx_.office = &office;
        const auto reset = qScopeGuard([&] { ctx_.office = nullptr; });
        return route();
    }
    QStringList left_behind() const { return tmp_.entries(); }

    QTemporaryDir work_;  // made before the temporary folder is redirected
    test::PrivateTempFolder tmp_;
    QString out_;
    QStringList logged_;
    StopFlag stop_;
    RouteContext ctx_ = [this] {
        RouteContext ctx{BatchPlan()};
        ctx.log_sink = [this](const QString& line) { logged_.append(line); };
        ctx.stop = &stop_;
        return ctx;
    }();
};

TEST_F(DocRoutes, DocToDocxIsLibreOfficesDocx) {
    const QString src = source("paragraphs.doc", "段落.doc");
    const FileResult r =
        through_session([&] { return convert_to_docx(ctx_, SourceFile::at(src, out_)); });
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
    const FileResult r =
        through_session([&] { return convert_to_txt(ctx_, SourceFile::at(src, out_)); });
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
    const SourceFile file = SourceFile::at(src, out_);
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
    const QString src = source("paragraphs.doc", "a.doc");
    for (const QString target : {"txt", "docx", "pdf"}) {
        SCOPED_TRACE(target.toStdString());
        const QString error = test::error_of(
            [&] { convert_file(ctx_, *target_from_name(target), SourceFile::at(src, out_)); });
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
        OfficeSession office(*ctx_.tools.soffice);
        ctx_.office = &office;
        ctx_.keep_layout = true;
        const FileResult from_docx = convert_to_pdf(ctx_, SourceFile::at(docx, out_));
        const FileResult from_doc = convert_to_pdf(ctx_, SourceFile::at(doc, out_));
        EXPECT_EQ(file_result_line(from_docx),
                  QStringLiteral("[OK] 版式.docx -> 版式.pdf（保留版式）"));
        EXPECT_EQ(from_doc.outcome, FileOutcome::Done);
        EXPECT_EQ(from_doc.output, out_ + "/版式(1).pdf");
        EXPECT_EQ(from_doc.note, QStringLiteral("（保留版式）"));
        const QString error =
            test::error_of([&] { convert_to_pdf(ctx_, SourceFile::at(noise, out_)); });
        EXPECT_TRUE(error.contains(QStringLiteral("不是有效的 DOC 文件"))) << error.toStdString();
        EXPECT_EQ(office.starts(), 1);
        ctx_.keep_layout = false;
        const FileResult rendered = convert_to_pdf(ctx_, SourceFile::at(docx, out_));
        EXPECT_EQ(rendered.output, out_ + "/版式(2).pdf");
        EXPECT_EQ(rendered.note, QStringLiteral("（文本渲染）"));
        ctx_.office = nullptr;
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
