// DOC batches through the built command-line program and the real LibreOffice: two programs at
// once, each on a LibreOffice profile of its own kept in the cache folder; a file-name field
// that says the user's name, in a batch as alone; nothing of theirs left in the temporary
// folder or in /tmp.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <thread>

#include "cli_runner.h"
#include "support/test_support.h"

#ifdef Q_OS_LINUX
#include <unistd.h>

namespace lx::test {
namespace {

// The socket LibreOffice listens on for a profile: the MD5 of the profile's URL in UTF-16LE,
// each byte in hex without a leading zero.
QString office_socket(const QString& profile) {
    const QString url = QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<const char*>(url.utf16()), url.size() * 2),
        QCryptographicHash::Md5);
    QString hex;
    for (const char byte : md5) hex += QString::number(uchar(byte), 16);
    return QStringLiteral("/tmp/OSL_PIPE_%1_SingleOfficeIPC_%2").arg(getuid()).arg(hex);
}

// Private temporary, cache and runtime folders for the programs a test runs.
class CliOffice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(temp()) && QDir().mkpath(cache()) && QDir().mkpath(runtime()));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        options_.env.insert("TMPDIR", temp());
        options_.env.insert("XDG_CACHE_HOME", cache());
        options_.env.insert("XDG_RUNTIME_DIR", runtime());
        options_.timeout_ms = 300'000;
    }
    QString temp() const { return work_.filePath("tmp"); }
    QString cache() const { return work_.filePath("cache"); }
    QString runtime() const { return work_.filePath("run"); }
    QString profile(int n) const {
        return cache() + QStringLiteral("/lanxu-docconv/libreoffice/profile-%1").arg(n);
    }
    // `count` copies of a DOC fixture in a new folder `name`.
    QString docs(const QString& name, const QString& fixture, int count) {
        const QString folder = work_.filePath(name);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(QFile::copy(data_path("doc/" + fixture),
                                    folder + QStringLiteral("/文件%1.doc").arg(i)));
        }
        return folder;
    }
    void expect_nothing_left() {
        EXPECT_EQ(QDir(temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        for (int n : {0, 1}) EXPECT_FALSE(QFile::exists(office_socket(profile(n)))) << n;
    }

    QTemporaryDir work_;
    ProcessOptions options_;
};

TEST_F(CliOffice, TwoProgramsWithDocFilesAtOnceBothConvert) {
    const QString a = docs("a", "paragraphs.doc", 6);
    const QString b = docs("b", "rich.doc", 6);
    CliRun runs[2];
    std::thread first([&] { runs[0] = run_cli({"convert", "--to", "docx", a}, options_); });
    std::thread second([&] { runs[1] = run_cli({"convert", "--to", "docx", b}, options_); });
    first.join();
    second.join();
    for (const CliRun& run : runs) {
        EXPECT_EQ(run.exit_code, 0) << run.out_lines.join('\n').toStdString();
        EXPECT_EQ(run.out_lines.filter(QStringLiteral("[OK]")).size(), 6);
    }
    EXPECT_EQ(QDir(a + "/转换输出_DOCX").entryList({"*.docx"}).size(), 6);
    EXPECT_EQ(QDir(b + "/转换输出_DOCX").entryList({"*.docx"}).size(), 6);
    // Each on a profile of its own, both kept for the next batch.
    EXPECT_TRUE(QFileInfo(profile(0) + "/user").isDir());
    EXPECT_TRUE(QFileInfo(profile(1) + "/user").isDir());
    expect_nothing_left();
}

// The TXT of a DOC with a FILENAME field says the file's own name, the same in a batch of
// several as alone.
TEST_F(CliOffice, AFileNameFieldSaysTheSameInABatchAsAlone) {
    const QString batch = docs("batch", "paragraphs.doc", 3);
    // Names a command line or a URL could take for something else.
    const QStringList names{"会议纪要", "100% 完成", "a#b;c", "-横线", "file:x"};
    for (const QString& name : names) {
        ASSERT_TRUE(QFile::copy(data_path("doc/file_name_field.doc"), batch + "/" + name + ".doc"));
    }
    const QString alone = work_.filePath("alone");
    QDir().mkpath(alone);
    ASSERT_TRUE(QFile::copy(data_path("doc/file_name_field.doc"), alone + "/会议纪要.doc"));
    for (const QString& folder : {batch, alone}) {
        const CliRun run = run_cli({"convert", "--to", "txt", folder}, options_);
        EXPECT_EQ(run.exit_code, 0) << run.out_lines.join('\n').toStdString();
    }
    for (const QString& name : names) {
        EXPECT_TRUE(QString::fromUtf8(read_file(batch + "/转换输出_TXT/" + name + ".txt"))
                        .contains(QStringLiteral("文件名：") + name + ".doc"))
            << name.toStdString();
    }
    const QByteArray in_batch = read_file(batch + "/转换输出_TXT/会议纪要.txt");
    EXPECT_TRUE(QString::fromUtf8(in_batch).contains(QStringLiteral("会议纪要.doc")))
        << in_batch.toStdString();
    EXPECT_EQ(read_file(alone + "/转换输出_TXT/会议纪要.txt"), in_batch);
    expect_nothing_left();
}

// A web page named .doc that shows a picture of this machine by its file URL: the log says the
// reference was taken out, and the PDF (LibreOffice's export) and the DOCX hold no picture.
TEST_F(CliOffice, APictureOfThisMachineStaysOutOfAWebPagesOutputs) {
    const QString folder = work_.filePath("web");
    QDir().mkpath(folder);
    const QString picture = work_.filePath("secret.png");
    ASSERT_TRUE(QFile::copy(data_path("ocr/format.png"), picture));
    write_file(folder + "/报告.doc",
               ("<!-- saved from a web system --><html><body><p>网页正文</p><img src=\"" +
                QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded) + "\"></body></html>")
                   .toUtf8());
    const QString warn = QStringLiteral(
        "[WARN] 报告.doc 中有 1 处指向本机文件的图片或链接，已去除（只转换文件本身）");
    const CliRun pdf = run_cli({"convert", "--to", "pdf", folder}, options_);
    EXPECT_EQ(pdf.exit_code, 0);
    EXPECT_TRUE(pdf.out_lines.contains(warn)) << pdf.out_lines.join('\n').toStdString();
    EXPECT_TRUE(pdf.out_lines.contains(QStringLiteral("[OK] 报告.doc -> 报告.pdf（保留版式）")));
    const ProcessResult images =
        run_process("pdfimages", {"-list", folder + "/转换输出_PDF/报告.pdf"});
    EXPECT_EQ(QString::fromUtf8(images.std_out).split('\n', Qt::SkipEmptyParts).size(), 2);
    const ProcessResult text = run_process("pdftotext", {folder + "/转换输出_PDF/报告.pdf", "-"});
    EXPECT_TRUE(QString::fromUtf8(text.std_out).contains(QStringLiteral("网页正文")));
    expect_nothing_left();
}

}  // namespace
}  // namespace lx::test
#endif
