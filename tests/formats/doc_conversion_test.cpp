// Which converter a DOC file goes through: a fake Word, the batch's LibreOffice (the real one),
// neither. How a LibreOffice run is watched is the session's test (office_session_test.cpp).
#include "formats/office/doc_conversion.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "common/errors.h"
#include "formats/docx/docx.h"
#include "formats/office/office_session.h"
#include "formats/office/word_automation.h"
#include "ocr/tool_discovery.h"
#include "support/test_support.h"

using namespace lx;

namespace {

#ifdef Q_OS_UNIX

// A Word that saves a fixed DOCX, or fails the file, or cannot be started: Word's application,
// its Documents collection and an opened document are all this one object.
class FakeWord : public AutomationObject {
public:
    explicit FakeWord(bool fail_open) : fail_open_(fail_open) {}
    void put_property(const QString&, const QVariant&) override {}
    void call(const QString& method, const QVariantList& args) override {
        if (method.startsWith(QLatin1String("SaveAs"))) {
            QFile::copy(test::data_path("docx/rich.docx"), args.value(0).toString());
        }
    }
    std::unique_ptr<AutomationObject> object(const QString& member, const QVariantList&) override {
        if (member == QLatin1String("Open") && fail_open_) {
            throw Error(QStringLiteral("Word cannot open it"));
        }
        return std::make_unique<FakeWord>(fail_open_);
    }
    bool has_member(const QString&) override { return true; }

private:
    bool fail_open_;
};

class FakeWordFactory : public WordAutomationFactory {
public:
    std::unique_ptr<AutomationObject> create_application() override {
        ++started;
        if (!installed) throw Error(QStringLiteral("Word is not installed"));
        return std::make_unique<FakeWord>(fail_open);
    }
    bool installed = true;
    bool fail_open = false;
    int started = 0;
};

// Points the system temporary folder at a private folder, so what a conversion leaves behind
// can be seen.
class DocConversion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files_.isValid());
        doc_ = files_.filePath("报告 1.doc");
        ASSERT_TRUE(QFile::copy(test::data_path("doc/paragraphs.doc"), doc_));
    }
    QStringList left_behind() const { return tmp_.entries(); }

    QTemporaryDir files_;  // made before the temporary folder is redirected
    test::PrivateTempFolder tmp_;
    QString doc_;
};

// The real LibreOffice converts paragraphs.doc; the fake Word saves rich.docx.
TEST_F(DocConversion, WordFirstThenLibreOfficeThenARefusalNamingBoth) {
    const std::optional<QString> soffice = detect_soffice_cmd();
    ASSERT_TRUE(soffice.has_value()) << "the tests need the real LibreOffice";
    const QString word_text = read_docx_text(test::data_path("docx/rich.docx"));
    const QString lo_text = read_docx_text(test::data_path("docx/paragraphs.docx"));
    const struct {
        const char* name;
        bool word, installed, fail_open, lo;
        const char* result;  // the text of the DOCX made, or the start of the error
    } cases[] = {
        {"Word", true, true, false, true, "word"},
        {"Word without Word installed", true, false, false, true, "lo"},
        {"no Word automation", false, false, false, true, "lo"},
        {"Word fails the file", true, true, true, true, "Word cannot open it"},
        {"Word not installed, no LibreOffice", true, false, false, false, "Word is not installed"},
        {"neither", false, false, false, false, "处理 DOC 文件需要 Windows 系统"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWordFactory word;
        word.installed = c.installed;
        word.fail_open = c.fail_open;
        std::optional<OfficeSession> session;
        DocConverters converters;
        if (c.word) converters.word = &word;
        if (c.lo) converters.session = &session.emplace(*soffice);

        const QString expected = QString::fromUtf8(c.result);
        if (expected == "word" || expected == "lo") {
            const QString out = convert_doc_to_docx(doc_, converters);
            EXPECT_EQ(read_docx_text(out), expected == "word" ? word_text : lo_text);
            QFile::remove(out);
            QDir().rmdir(QFileInfo(out).absolutePath());
        } else {
            const QString error = test::error_of([&] { convert_doc_to_docx(doc_, converters); });
            EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
            if (!c.word && !c.lo) {
                EXPECT_TRUE(error.contains("Microsoft Word") && error.contains("LibreOffice"));
            }
        }
        EXPECT_EQ(session && session->starts() > 0, expected == "lo");
        session.reset();
        EXPECT_TRUE(left_behind().isEmpty()) << left_behind().join(' ').toStdString();
    }
}

#endif  // Q_OS_UNIX

}  // namespace
