// One LibreOffice for a batch: the real LibreOffice converting DOC files (good, damaged, not a
// DOC at all) and Word files to PDF with their layout; a stand-in soffice that hangs on one
// file or is stopped. After every session no LibreOffice process and no scratch folder is left.
#include "formats/office/office_session.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <thread>

#include "formats/office/doc_conversion.h"
#include "formats/docx/docx.h"
#include "formats/docx/zip_package.h"
#include "formats/docx/zip_writer.h"
#include "formats/docx_test_package.h"
#include "ocr/tool_discovery.h"
#include "support/pdf_probe.h"
#include "support/test_support.h"

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace lx;

namespace {

#ifdef Q_OS_LINUX

// Processes (zombies aside) whose command line mentions `text`.
QStringList processes_mentioning(const QString& text) {
    QStringList found;
    const QByteArray needle = text.toUtf8();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0) continue;
        const QByteArray stat = test::read_file("/proc/" + pid + "/stat");
        if (stat.isEmpty() || stat.contains(") Z ")) continue;
        QByteArray cmdline = test::read_file("/proc/" + pid + "/cmdline");
        if (cmdline.contains(needle))
            found << pid + ": " + QString::fromUtf8(cmdline.replace('\0', ' '));
    }
    return found;
}

// A killed process needs a turn on a processor to end: wait a little for them to go.
QStringList processes_left(const QString& text) {
    QDeadlineTimer deadline(5000);
    QStringList left = processes_mentioning(text);
    while (!left.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(50);
        left = processes_mentioning(text);
    }
    return left;
}

// "text:" and the text of the DOCX made (then removed, with its folder, as a route does), or
// "error:" and the reason.
QString error_or_text(const std::function<QString()>& convert) {
    try {
        const QString docx = convert();
        const QString text = read_docx_text(docx);
        QFile::remove(docx);
        QDir().rmdir(QFileInfo(docx).absolutePath());
        return QStringLiteral("text:") + text;
    } catch (const std::exception& e) {
        return QStringLiteral("error:") + error_text(e);
    }
}

// The system temporary folder is a private one: the session's scratch folder (profile
// included) lives there, and every process of the session mentions it.
class OfficeSessionTest : public ::testing::Test {
protected:
    QString source(const QString& fixture, const QString& name) {
        const QString path = files_.filePath(name);
        EXPECT_TRUE(QFile::copy(test::data_path(fixture), path)) << fixture.toStdString();
        return path;
    }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = files_.filePath(name);
        test::write_file(path, bytes);
        return path;
    }
    void expect_nothing_left() {
        EXPECT_EQ(processes_left(tmp_.path()), QStringList());
        EXPECT_EQ(tmp_.entries(), QStringList());
    }

    QTemporaryDir files_;  // made before the temporary folder is redirected
    test::PrivateTempFolder tmp_;
};

// ---- the real LibreOffice ----

class RealOfficeSession : public OfficeSessionTest {
protected:
    void SetUp() override {
        soffice_ = detect_soffice_cmd();
        ASSERT_TRUE(soffice_.has_value()) << "the tests need the real LibreOffice";
    }
    std::optional<QString> soffice_;
};

TEST_F(RealOfficeSession, ABatchOfDocFilesGoesThroughOneLibreOffice) {
    QByteArray damaged = test::read_file(test::data_path("doc/rich.doc")).left(4096);
    QByteArray random(20'000, '\0');
    QRandomGenerator generator(29);
    for (char& c : random) c = char(generator.bounded(256));
    const struct {
        QString path;
        const char* result;  // "text:" and a piece of its text, or "error:" and the reason
    } files[] = {
        {source("doc/paragraphs.doc", "段落.doc"), "text:第二段"},
        {write("damaged.doc", damaged), "error:LibreOffice 无法读取此文件（文件可能已损坏）"},
        {source("doc/rich.doc", "rich.doc"), "text:中文段落：你好，世界。"},
        {write("random.doc", random), "error:不是有效的 DOC 文件"},
        {source("docx/tables.docx", "docx in disguise.doc"), "text:第一章 概述"},
        {write("rtf in disguise.doc",
               "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 RTF body "
               "\\u25253?\\u21578?\\par}"),
         "text:RTF body 报告"},
        {write("html in disguise.doc",
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
               "<body><h1>网页标题</h1><p>网页正文</p></body></html>"),
         "text:网页正文"},
        {source("doc/layout.doc", "layout.doc"), "text:年度工作报告"},
        {write("comment first.doc",
               "<!-- saved from url=(0014)about:internet -->\n<html><body><p>注释之后</p></body>"
               "</html>"),
         "text:注释之后"},
        {write("utf-16.doc",
               [] {
                   const QString page =
                       QStringLiteral("\uFEFF<html><body><p>宽字符网页</p></body></html>");
                   return QByteArray(reinterpret_cast<const char*>(page.utf16()), page.size() * 2);
               }()),
         "text:宽字符网页"},
    };
    // File by file, and with the batch's files announced (converted in groups).
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "one by one");
        OfficeSession session(*soffice_);
        if (grouped) {
            for (const auto& f : files) session.expect(f.path, OfficeTarget::Docx);
        }
        DocConverters converters;
        converters.session = &session;
        for (const auto& f : files) {
            SCOPED_TRACE(f.path.toStdString());
            const QString got =
                error_or_text([&] { return convert_doc_to_docx(f.path, converters); });
            const QString want = QString::fromUtf8(f.result);
            if (want.startsWith("text:")) {
                EXPECT_TRUE(got.startsWith("text:") && got.contains(want.mid(5)))
                    << got.toStdString();
            } else {
                EXPECT_TRUE(got.startsWith(want)) << got.toStdString();
            }
        }
        EXPECT_EQ(session.starts(), 1);  // one start, however many files failed
        EXPECT_TRUE(session.running());
    }
    expect_nothing_left();
}

// A DOCX with a heading, a table, a picture and Chinese text, and the same saved as DOC,
// exported to PDF through the session: as LibreOffice's own export of the same file.
TEST_F(RealOfficeSession, WordFilesBecomePdfsWithTheirLayout) {
    QTemporaryDir own;
    OfficeSession session(*soffice_);
    for (const char* fixture : {"docx/layout.docx", "doc/layout.doc"}) {
        SCOPED_TRACE(fixture);
        const QString src = source(QString::fromUtf8(fixture), QFileInfo(fixture).fileName());
        const QString pdf = session.convert(src, OfficeTarget::Pdf);

        const QString images = QString::fromUtf8(test::run_tool("pdfimages", {"-list", pdf}));
        EXPECT_TRUE(images.contains(QRegularExpression(" image +240 +120 ")))
            << images.toStdString();
        const QString layout =
            QString::fromUtf8(test::run_tool("pdftotext", {"-layout", pdf, "-"}));
        for (const char* row : {"^ *部门 +人数 +备注$", "^ *技术部 +12 +含实习生$",
                                "^ *市场部 +8 +Sales$", "^ *年度工作报告$"}) {
            EXPECT_TRUE(layout.contains(
                QRegularExpression(QString::fromUtf8(row), QRegularExpression::MultilineOption)))
                << row << "\n"
                << layout.toStdString();
        }
        const QList<test::PdfFont> fonts = test::pdf_fonts(pdf);
        EXPECT_FALSE(fonts.isEmpty());
        for (const test::PdfFont& font : fonts)
            EXPECT_TRUE(font.embedded) << font.name.toStdString();

        // LibreOffice's own export, with a profile of its own, rendered beside ours.
        const QString theirs_dir = own.filePath(QFileInfo(fixture).fileName());
        test::run_tool(*soffice_,
                       {"-env:UserInstallation=file://" + own.filePath("profile"), "--headless",
                        "--convert-to", "pdf", "--outdir", theirs_dir, src});
        const QString theirs = theirs_dir + "/" + QFileInfo(src).completeBaseName() + ".pdf";
        ASSERT_EQ(test::pdf_page_count(pdf), test::pdf_page_count(theirs));
        for (int page = 1; page <= test::pdf_page_count(pdf); ++page) {
            const auto render = [&](const QString& file, const QString& prefix) {
                test::run_tool("pdftoppm", {"-gray", "-r", "50", "-f", QString::number(page), "-l",
                                            QString::number(page), "-singlefile", file, prefix});
                return test::read_file(prefix + ".pgm");
            };
            const QByteArray a = render(pdf, own.filePath("ours"));
            const QByteArray b = render(theirs, own.filePath("theirs"));
            ASSERT_EQ(a.size(), b.size());
            qsizetype differing = 0;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (std::abs(uchar(a[i]) - uchar(b[i])) > 2) ++differing;
            }
            EXPECT_LE(double(differing) / double(a.size()), 0.001) << "page " << page;
        }
        QFile::remove(pdf);
    }
    EXPECT_EQ(session.starts(), 1);
}

// The user's cache folder pointed at a private one while a test runs, so that the kept
// profiles a test sees are its own.
class PrivateCache {
public:
    explicit PrivateCache(const QString& parent)
        : dir_(parent + "/cache-XXXXXX"),
          saved_(qgetenv("XDG_CACHE_HOME")),
          was_set_(qEnvironmentVariableIsSet("XDG_CACHE_HOME")) {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.path()));
    }
    ~PrivateCache() {
        if (was_set_) {
            qputenv("XDG_CACHE_HOME", saved_);
        } else {
            qunsetenv("XDG_CACHE_HOME");
        }
    }
    QString profile(int n) const {
        return dir_.filePath(QStringLiteral("lanxu-docconv/libreoffice/profile-%1").arg(n));
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool was_set_;
};

// The socket LibreOffice listens on for a profile, where LibreOffice puts it: the MD5 of the
// profile's URL in UTF-16LE, each byte in hex without a leading zero.
QString office_socket(const QString& profile) {
    const QString url = QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(url.utf16()), url.size() * 2),
        QCryptographicHash::Md5);
    QString hex;
    for (const char byte : md5) hex += QString::number(uchar(byte), 16);
    return QStringLiteral("/tmp/OSL_PIPE_%1_SingleOfficeIPC_%2").arg(getuid()).arg(hex);
}

QString text_of_docx(const QString& docx) {
    const QString text = read_docx_text(docx);
    QFile::remove(docx);
    QDir().rmdir(QFileInfo(docx).absolutePath());
    return text;
}

// A FILENAME field shows the user's name for the file, converted alone or with others, and the
// two give the same text.
TEST_F(RealOfficeSession, AFileNameFieldShowsTheFilesOwnName) {
    const QString meeting = source("doc/file_name_field.doc", "会议 纪要.doc");
    const QString other = source("doc/file_name_field.doc", "通知.doc");
    QString alone;
    {
        OfficeSession session(*soffice_);
        alone = text_of_docx(session.convert(meeting, OfficeTarget::Docx));
    }
    EXPECT_TRUE(alone.contains(QStringLiteral("会议 纪要.doc"))) << alone.toStdString();
    OfficeSession session(*soffice_);
    session.expect(other, OfficeTarget::Docx);
    session.expect(meeting, OfficeTarget::Docx);
    const QString first = text_of_docx(session.convert(other, OfficeTarget::Docx));
    EXPECT_TRUE(first.contains(QStringLiteral("通知.doc"))) << first.toStdString();
    EXPECT_EQ(text_of_docx(session.convert(meeting, OfficeTarget::Docx)), alone);
}

// The profile is kept in the cache folder for the next session; a session running at the same
// time gets another one. Neither leaves its socket in /tmp, nor anything in the temporary
// folder.
TEST_F(RealOfficeSession, TheProfileIsKeptAndNoSocketIsLeft) {
    PrivateCache cache(files_.path());
    const QString doc = source("doc/paragraphs.doc", "a.doc");
    const QString want = read_docx_text(test::data_path("docx/paragraphs.docx"));
    {
        OfficeSession first(*soffice_);
        EXPECT_EQ(text_of_docx(first.convert(doc, OfficeTarget::Docx)), want);
        EXPECT_EQ(first.profile_path(), cache.profile(0));
        EXPECT_TRUE(first.profile_kept());
        EXPECT_TRUE(QFileInfo::exists(office_socket(cache.profile(0))));
        OfficeSession second(*soffice_);
        EXPECT_EQ(text_of_docx(second.convert(doc, OfficeTarget::Docx)), want);
        EXPECT_EQ(second.profile_path(), cache.profile(1));
        EXPECT_TRUE(QFileInfo::exists(office_socket(cache.profile(1))));
    }
    for (int n : {0, 1}) {
        EXPECT_FALSE(QFileInfo::exists(office_socket(cache.profile(n)))) << n;
        // LibreOffice's own settings beside the ones the session adds.
        const QByteArray settings =
            test::read_file(cache.profile(n) + "/user/registrymodifications.xcu");
        EXPECT_TRUE(settings.contains("BlockUntrustedRefererLinks")) << n;
        EXPECT_GT(settings.count("<item "), 3) << n;
    }
    {
        OfficeSession again(*soffice_);
        EXPECT_EQ(text_of_docx(again.convert(doc, OfficeTarget::Docx)), want);
        EXPECT_EQ(again.profile_path(), cache.profile(0));
    }
    expect_nothing_left();
}

// A DOCX whose document.xml unpacks past the reader's bound (declared, or only found while
// unpacking) or packs past its ratio is refused with the reader's words before any LibreOffice
// starts, announced or not.
TEST_F(RealOfficeSession, ADocxBombNeverReachesLibreOffice) {
    const QString huge = files_.filePath("huge.docx");
    qint64 left = docx::ZipPackage::kDefaultMaxPartSize + (1 << 20);
    const QByteArray start = test::document_with_body("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
    bool first = true;
    docx::write_zip_file(huge, {{"_rels/.rels", test::package_rels("word/document.xml")}}, 1,
                         {QStringLiteral("word/document.xml"), [&]() -> QByteArray {
                              if (first) {
                                  first = false;
                                  return start.left(start.indexOf("<w:p>"));
                              }
                              if (left <= 0) return {};
                              const qint64 n = std::min<qint64>(left, 8 << 20);
                              left -= n;
                              return QByteArray(n, ' ');
                          }});
    ASSERT_LT(QFileInfo(huge).size(), 2 << 20);
    const QString dense = files_.filePath("dense.docx");
    test::write_simple_docx(dense,
                            "<w:p><w:r><w:t>" + QString(20 << 20, u'a') + "</w:t></w:r></w:p>");
    const struct {
        QString path;
        const char* error;
    } bombs[] = {
        {huge, "DOCX 文件过大：word/document.xml 解压后超过 512 MiB 的上限，拒绝读取"},
        {dense, "DOCX 文件异常：word/document.xml 解压后超过压缩大小的 200 倍"},
    };
    for (const bool announced : {false, true}) {
        OfficeSession session(*soffice_);
        for (const auto& b : bombs) {
            SCOPED_TRACE(b.path.toStdString());
            if (announced) session.expect(b.path, OfficeTarget::Pdf);
            const QString error =
                test::error_of([&] { session.convert(b.path, OfficeTarget::Pdf); });
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(b.error))) << error.toStdString();
        }
        EXPECT_EQ(session.starts(), 0);
    }
}

// A web page and an RTF named .doc that point at a picture and a text of this machine: the
// outputs hold neither, the log says what was taken out, and what the files say themselves
// is converted.
TEST_F(RealOfficeSession, LocalFilesStayOutOfTheOutputs) {
    const QString picture = files_.filePath("secret.png");
    ASSERT_TRUE(QFile::copy(test::data_path("ocr/format.png"), picture));
    const QString url = QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded);
    const QString html =
        write("page.doc", ("<html><head><style>body { background: url('" + url +
                           "') }</style></head><body><p>网页正文</p><img src=\"" + url +
                           "\"><img src=" + picture +
                           "><a href=\"file:///etc/hostname\">本机"
                           "</a><a href=\"https://example.com/\">网址</a></body></html>")
                              .toUtf8());
    const QString rtf =
        write("rich text.doc", ("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 RTF body\\par"
                                "{\\field{\\*\\fldinst { INCLUDEPICTURE \"" +
                                url + "\" \\\\d}}{\\fldrslt }}\\par}")
                                   .toUtf8());
    QStringList notices;
    OfficeSession session(*soffice_);
    session.set_notice_sink([&](const QString& line) { notices << line; });
    for (const OfficeTarget target : {OfficeTarget::Pdf, OfficeTarget::Docx}) {
        for (const QString& src : {html, rtf}) {
            SCOPED_TRACE(src.toStdString() + (target == OfficeTarget::Pdf ? " pdf" : " docx"));
            const QString out = session.convert(src, target);
            if (target == OfficeTarget::Pdf) {
                const QString images =
                    QString::fromUtf8(test::run_tool("pdfimages", {"-list", out}));
                EXPECT_EQ(images.split('\n', Qt::SkipEmptyParts).size(), 2) << images.toStdString();
                const QString text = QString::fromUtf8(test::run_tool("pdftotext", {out, "-"}));
                EXPECT_TRUE(text.contains(src == html ? "网页正文" : "RTF body"));
            } else {
                docx::ZipPackage package(out);
                EXPECT_FALSE(package.read_part("/word/_rels/document.xml.rels").contains("file:"));
                EXPECT_FALSE(package.has_part("/word/media/image1.png"));
                EXPECT_TRUE(package.read_part("/word/document.xml")
                                .contains(src == html ? "网页正文" : "RTF body"));
            }
            QFile::remove(out);
        }
    }
    const QStringList once{
        QStringLiteral(
            "[WARN] page.doc 中有 4 处指向本机文件的图片或链接，已去除（只转换文件本身）"),
        QStringLiteral(
            "[WARN] rich text.doc 中有 1 处指向本机文件的图片或链接，已去除（只转换文件本身）")};
    EXPECT_EQ(notices, once + once);  // for each target

    // A DOCX and a DOC that link the picture rather than hold it (LibreOffice's own, made with
    // a profile of its own from a text document that links it): their PDFs do not hold it.
    const QString linking = files_.filePath("linked.fodt");
    test::write_file(
        linking,
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
         "office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
         "<text:p>链接图片<draw:frame draw:name=\"p\" text:anchor-type=\"as-char\" "
         "svg:width=\"2cm\" svg:height=\"1cm\"><draw:image xlink:href=\"" +
         url +
         "\" xlink:type=\"simple\"/></draw:frame></text:p></office:text></office:body>"
         "</office:document>")
            .toUtf8());
    const QString made = files_.filePath("made");
    for (const char* format : {"docx", "doc"}) {
        SCOPED_TRACE(format);
        test::run_tool(
            *soffice_,
            {"-env:UserInstallation=" + QUrl::fromLocalFile(files_.filePath("profile")).toString(),
             "--headless", "--convert-to", format, "--outdir", made, linking});
        const QString linked = made + "/linked." + format;
        if (QByteArray(format) == "docx") {
            ASSERT_TRUE(docx::ZipPackage(linked)
                            .read_part("/word/_rels/document.xml.rels")
                            .contains("TargetMode=\"External\""));
        }
        const QString pdf = session.convert(linked, OfficeTarget::Pdf);
        const QString images = QString::fromUtf8(test::run_tool("pdfimages", {"-list", pdf}));
        EXPECT_EQ(images.split('\n', Qt::SkipEmptyParts).size(), 2) << images.toStdString();
        EXPECT_TRUE(QString::fromUtf8(test::run_tool("pdftotext", {pdf, "-"}))
                        .contains(QStringLiteral("链接图片")));
    }
}

// Word 97 files whose main stream is named in another case (Apache POI's 47950_lower.doc and
// 47950_upper.doc are such files) are read.
TEST_F(RealOfficeSession, AMainStreamNamedInAnotherCaseIsRead) {
    QByteArray doc = test::read_file(test::data_path("doc/paragraphs.doc"));
    const QString name = QStringLiteral("WordDocument");
    const qsizetype at =
        doc.indexOf(QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2));
    ASSERT_GT(at, 0);
    const QString lower = name.toLower();
    doc.replace(at, name.size() * 2,
                QByteArray(reinterpret_cast<const char*>(lower.utf16()), lower.size() * 2));
    const QString path = write("47950_lower.doc", doc);
    OfficeSession session(*soffice_);
    DocConverters converters;
    converters.session = &session;
    EXPECT_EQ(error_or_text([&] { return convert_doc_to_docx(path, converters); }),
              "text:" + read_docx_text(test::data_path("docx/paragraphs.docx")));
}

// ---- a stand-in soffice ----

// Speaks the session's two command lines: started on the keep document it leaves the lock
// file LibreOffice would and waits with a child of its own (as soffice.bin under its
// launcher); with --convert-to it writes a DOCX for each file in turn, hangs (idle) at a file
// that says HANG and works for 3 s on one that says BUSY (in the shell itself, not in the
// short-lived `date` children, so that the work shows as the group's processor time). Every process id goes to `pids`,
// every address space bound (`ulimit -v`) to `limits`.
class StandInSession : public OfficeSessionTest {
protected:
    void SetUp() override {
        soffice_ = files_.filePath("soffice");
        pids_ = files_.filePath("pids");
        limits_ = files_.filePath("limits");
        test::write_file(
            soffice_,
            QStringLiteral(
                "#!/bin/sh\n"
                "ulimit -v >> '%3'\n"
                "for a; do last=$a; done\n"
                "case \" $* \" in\n"
                "*' --convert-to '*)\n"
                "  while [ \"$1\" != --outdir ]; do shift; done\n"
                "  out=$2; shift 2; mkdir -p \"$out\"\n"
                "  for f; do\n"
                "    if grep -q HANG \"$f\"; then sleep 3600 & echo $$ $! >> '%1'; wait; fi\n"
                "    if grep -q BUSY \"$f\"; then\n"
                "      end=$(($(date +%s) + 3)); while [ $(date +%s) -lt $end ]; do\n"
                "        i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done\n"
                "      done\n"
                "    fi\n"
                "    name=$(basename \"$f\"); cp '%2' \"$out/${name%.*}.docx\"\n"
                "  done ;;\n"
                "*)\n"
                "  : > \"$(dirname \"$last\")/.~lock.$(basename \"$last\")#\"\n"
                "  sleep 3600 & echo $$ $! >> '%1'; wait ;;\n"
                "esac\n")
                .arg(pids_, test::data_path("docx/paragraphs.docx"), limits_)
                .toUtf8());
        QFile::setPermissions(soffice_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Every process the stand-in started, gone (or a zombie).
    void expect_all_gone() {
        const QStringList pids = QString::fromUtf8(test::read_file(pids_))
                                     .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        EXPECT_FALSE(pids.isEmpty());
        for (const QString& pid : pids) {
            SCOPED_TRACE(pid.toStdString());
            QDeadlineTimer deadline(5000);
            QByteArray stat = test::read_file("/proc/" + pid + "/stat");
            while (!stat.isEmpty() && !stat.contains(") Z ") && !deadline.hasExpired()) {
                QThread::msleep(20);
                stat = test::read_file("/proc/" + pid + "/stat");
            }
            EXPECT_TRUE(stat.isEmpty() || stat.contains(") Z ")) << stat.toStdString();
        }
    }
    QString soffice_, pids_, limits_;
    PrivateCache cache_{files_.path()};  // the stand-in's profiles are not LibreOffice's
};

// One by one, the hung file fails alone and the LibreOffice killed for it is replaced. In a
// group, the call for the group is killed at the group's limit: the file before the hung one
// keeps its result, and the rest are converted one by one.
TEST_F(StandInSession, AHungFileFailsAtItsLimitAndTheNextOneConverts) {
    OfficeSessionLimits limits;
    limits.base_ms = 1500;
    limits.per_mib_ms = 0;
    limits.group_member_ms = 500;
    const QString text = read_docx_text(test::data_path("docx/paragraphs.docx"));
    const struct {
        const char* name;
        const char* content;
        const char* result;
        int starts_one_by_one, starts_grouped;
    } files[] = {
        {"a.doc", "fine", "text", 1, 1},
        {"hung.doc", "HANG", "error:LibreOffice 转换超时（1 秒），已终止", 1, 2},
        {"b.doc", "fine", "text", 2, 3},
        {"c.doc", "fine", "text", 2, 3},
    };
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "one by one");
        {
            OfficeSession session(soffice_, limits);
            QStringList paths;
            for (const auto& f : files) {
                // A real DOC (a session takes only files that are one), marked for the stand-in.
                paths << write(QString::fromUtf8(f.name),
                               test::read_file(test::data_path("doc/paragraphs.doc")) + f.content);
                if (grouped) session.expect(paths.back(), OfficeTarget::Docx);
            }
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const auto& f = files[i];
                SCOPED_TRACE(f.name);
                const QString got =
                    error_or_text([&] { return session.convert(paths[i], OfficeTarget::Docx); });
                EXPECT_EQ(got, f.result == QByteArray("text") ? "text:" + text
                                                              : QString::fromUtf8(f.result));
                EXPECT_EQ(session.starts(), grouped ? f.starts_grouped : f.starts_one_by_one);
            }
        }
        expect_all_gone();
        expect_nothing_left();
    }
}

// A conversion that shows no progress (no processor time, no output) for the idle window
// ends then, long before its time limit; one that works longer than the window converts.
TEST_F(StandInSession, AnIdleConversionEndsAtOnceABusyOneConverts) {
    OfficeSessionLimits limits;
    limits.idle_ms = 1000;
    const QString text = read_docx_text(test::data_path("docx/paragraphs.docx"));
    const QByteArray doc = test::read_file(test::data_path("doc/paragraphs.doc"));
    const struct {
        const char* mark;
        QString result;
    } files[] = {
        {"HANG", QStringLiteral("error:LibreOffice 已 1 秒没有进展（无响应），已终止")},
        {"BUSY", "text:" + text},
        {"fine", "text:" + text},
    };
    {
        OfficeSession session(soffice_, limits);
        for (const auto& f : files) {
            SCOPED_TRACE(f.mark);
            const QString path = write(QString::fromUtf8(f.mark) + ".doc", doc + f.mark);
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(error_or_text([&] { return session.convert(path, OfficeTarget::Docx); }),
                      f.result);
            EXPECT_LT(clock.elapsed(), 20'000);
        }
    }
    expect_all_gone();
    expect_nothing_left();
}

// Every LibreOffice process runs with its address space bounded; the default is at least
// 3 GiB.
TEST_F(StandInSession, LibreOfficeRunsWithABoundedAddressSpace) {
    OfficeSessionLimits limits;
    limits.memory_bytes = qint64(3) << 30;
    {
        OfficeSession session(soffice_, limits);
        const QString doc = write("a.doc", test::read_file(test::data_path("doc/paragraphs.doc")));
        error_or_text([&] { return session.convert(doc, OfficeTarget::Docx); });
    }
    const QStringList seen =
        QString::fromUtf8(test::read_file(limits_)).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(seen, QStringList({"3145728", "3145728"}));  // the instance and the call, in KiB
    EXPECT_GE(default_office_memory_bytes(), qint64(3) << 30);
    EXPECT_LE(default_office_memory_bytes(), qint64(8) << 30);
}

// The time a file may take grows with its size, generously: LibreOffice takes 6 min 55 s for
// a DOC of 10.7 MB holding 20,000 table rows.
TEST(OfficeTimeLimit, GrowsWithTheFileUpToTheCap) {
    EXPECT_EQ(office_time_limit_ms(0), 60'000);
    EXPECT_GT(office_time_limit_ms(qint64(10.7 * (1 << 20))), 415'000 * 3 / 2);
    EXPECT_EQ(office_time_limit_ms(qint64(1) << 40), OfficeSessionLimits{}.max_ms);
}

TEST_F(StandInSession, ANewLibreOfficeAfterSoManyFiles) {
    OfficeSessionLimits limits;
    limits.files_per_start = 2;
    OfficeSession session(soffice_, limits);
    const QString doc = write("a.doc", test::read_file(test::data_path("doc/paragraphs.doc")));
    for (const int starts : {1, 1, 2, 2, 3}) {
        error_or_text([&] { return session.convert(doc, OfficeTarget::Docx); });
        EXPECT_EQ(session.starts(), starts);
    }
}

TEST_F(StandInSession, AStopEndsTheConversionAtOnce) {
    const QString hung = write("hung.doc", "HANG");
    StopFlag stop;
    {
        OfficeSession session(soffice_);
        std::thread stopper([&] {
            QThread::msleep(700);
            stop.set();
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(session.convert(hung, OfficeTarget::Docx, &stop), ConversionStopped);
        stopper.join();
        EXPECT_LT(clock.elapsed(), 10'000);
        EXPECT_FALSE(session.running());
        EXPECT_THROW(session.convert(hung, OfficeTarget::Docx, &stop), ConversionStopped);
    }
    expect_all_gone();
    expect_nothing_left();
}

// A kept profile LibreOffice cannot start on (the stand-in quits when the profile holds a
// mark) is emptied and LibreOffice started again on it.
TEST_F(StandInSession, ADamagedKeptProfileIsEmptiedAndUsedAgain) {
    PrivateCache cache(files_.path());
    const QString mark = cache.profile(0) + "/user/damaged";
    QDir().mkpath(QFileInfo(mark).absolutePath());
    test::write_file(mark, "x");
    const QString checking = files_.filePath("checking");
    test::write_file(
        checking,
        ("#!/bin/sh\n[ -e '" + mark + "' ] && exit 0\nexec '" + soffice_ + "' \"$@\"\n").toUtf8());
    QFile::setPermissions(checking, QFile::ReadOwner | QFile::ExeOwner);
    {
        OfficeSession session(checking);
        const QString doc = write("a.doc", test::read_file(test::data_path("doc/paragraphs.doc")));
        EXPECT_EQ(error_or_text([&] { return session.convert(doc, OfficeTarget::Docx); }),
                  "text:" + read_docx_text(test::data_path("docx/paragraphs.docx")));
        EXPECT_EQ(session.starts(), 2);
        EXPECT_TRUE(session.profile_kept());
    }
    EXPECT_FALSE(QFile::exists(mark));
}

TEST_F(StandInSession, ALibreOfficeThatCannotStartFailsTheFile) {
    const QString doc = write("a.doc", "fine");
    const struct {
        const char* name;
        const char* body;
        const char* error;
    } cases[] = {
        {"missing", nullptr, "无法启动 LibreOffice"},
        {"quits", "exit 0", "LibreOffice 启动后立即退出"},
        {"never ready", "exec sleep 3600", "LibreOffice 启动超时（1 秒），已终止"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = files_.filePath(c.name);
        if (c.body) {
            test::write_file(program, QByteArray("#!/bin/sh\n") + c.body + "\n");
            QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        }
        OfficeSessionLimits limits;
        limits.start_ms = 1500;
        OfficeSession session(program, limits);
        EXPECT_TRUE(test::error_of([&] {
                        session.convert(doc, OfficeTarget::Docx);
                    }).startsWith(QString::fromUtf8(c.error)));
    }
    expect_nothing_left();
}

#endif  // Q_OS_LINUX

}  // namespace
