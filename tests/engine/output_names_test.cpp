#include "engine/output_names.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "engine/batch_settings.h"
#include "support/test_support.h"

using namespace lx;
using lx::test::write_file;

TEST(OutputNames, UniqueOutPathProbesPlainThenNumberedNames) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    auto expect = [&](const QString& base, const QString& ext, const QString& name) {
        EXPECT_EQ(unique_out_path(tmp.path(), base, ext),
                  QDir::toNativeSeparators(dir.filePath(name)));
    };
    expect(QStringLiteral("报告"), "txt", QStringLiteral("报告.txt"));
    write_file(dir.filePath(QStringLiteral("报告.txt")), "");
    expect(QStringLiteral("报告"), "txt", QStringLiteral("报告(1).txt"));
    write_file(dir.filePath(QStringLiteral("报告(1).txt")), "");
    expect(QStringLiteral("报告"), "txt", QStringLiteral("报告(2).txt"));
    // A folder of that name is taken too; the plain name always comes first.
    dir.mkdir("a.txt");
    expect("a", "txt", "a(1).txt");
    write_file(dir.filePath("b(1).docx"), "");
    expect("b", "docx", "b.docx");
    // Percent signs in a name are text, not placeholders.
    for (const char* name : {"a%1b", "a%2b", "100%3"}) {
        write_file(dir.filePath(QString(name) + ".txt"), "");
        expect(name, "txt", QString(name) + "(1).txt");
    }
}

TEST(OutputNames, NamesAndExtensions) {
    struct Case {
        const char* path;
        const char* name;
        const char* base;
        const char* ext;
    };
    const Case cases[] = {
        {"/d/a.pdf", "a.pdf", "a", ".pdf"},
        {"/d/Report.DOCX", "Report.DOCX", "Report", ".docx"},
        {"/d/photo.page1.png", "photo.page1.png", "photo.page1", ".png"},
        {"/d/.pdf", ".pdf", ".pdf", ""},
        {"/d/..pdf", "..pdf", "..pdf", ""},
        {"/d/noext", "noext", "noext", ""},
        {"/d/trailing.", "trailing.", "trailing", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString name = file_name_of(QString::fromUtf8(c.path));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(base_name_of(name), QString::fromUtf8(c.base));
        EXPECT_EQ(extension_of(name), QString::fromUtf8(c.ext));
    }
}

TEST(OutputNames, DpiEntry) {
    struct Case {
        const char* text;
        std::optional<int> dpi;
    };
    const Case cases[] = {{"200", 200},  {"300.7", 300},       {"0", 200}, {"", 200},
                          {"  ", 200},   {"-50", -50},         {"72", 72}, {"abc", std::nullopt},
                          {"1e3", 1000}, {"nan", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_dpi(QString::fromUtf8(c.text)), c.dpi);
    }
}
