#include "ocr/ocr_test_tools.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "support/test_support.h"

namespace lx::test {

ToolPaths real_tools() {
    ToolPaths tools;
    tools.tesseract = QStringLiteral("/usr/bin/tesseract");
    tools.tessdata = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    tools.poppler_bin = QStringLiteral("/usr/bin");
    return tools;
}

ToolPaths tools_of(std::optional<QString> tesseract, std::optional<QString> tessdata,
                   std::optional<QString> poppler) {
    ToolPaths tools;
    tools.tesseract = std::move(tesseract);
    tools.tessdata = std::move(tessdata);
    tools.poppler_bin = std::move(poppler);
    return tools;
}

FakeTesseract::FakeTesseract(const QString& body, const QStringList& languages) {
    const QString script =
        QStringLiteral(
            "#!/bin/sh\n"
            "if [ \"$1\" = --list-langs ]; then\n"
            "  echo 'List of available languages in \"/fake/\" (%2):'\n"
            "  printf '%s\\n' %3\n"
            "  exit 0\n"
            "fi\n"
            "d='%1'\n"
            "n=$(cat \"$d/calls\" 2>/dev/null || echo 0)\n"
            "echo $((n + 1)) > \"$d/calls\"\n"
            "printf '%s\\n' \"$@\" > \"$d/args\"\n"
            "printf '%s' \"${OMP_THREAD_LIMIT-<unset>}\" > \"$d/omp\"\n"
            "dirname \"$1\" > \"$d/scratch\"\n"
            "cp \"$1\" \"$d/seen.png\" 2>/dev/null\n")
            .arg(dir_.path(), QString::number(languages.size()), languages.join(QLatin1Char(' '))) +
        body + QLatin1Char('\n');
    write_file(path(), script.toUtf8());
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString FakeTesseract::path() const {
    return dir_.filePath(QStringLiteral("tesseract"));
}

int FakeTesseract::calls() const {
    return QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("calls")))).trimmed().toInt();
}

QStringList FakeTesseract::args() const {
    QString text = QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("args"))));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString FakeTesseract::omp_thread_limit() const {
    return QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("omp"))));
}

QString FakeTesseract::scratch_folder() const {
    return QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("scratch")))).trimmed();
}

QString FakeTesseract::seen_image() const {
    return dir_.filePath(QStringLiteral("seen.png"));
}

PrivateTemp::PrivateTemp() {
    had_old_ = qEnvironmentVariableIsSet("TMPDIR");
    old_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir_.path()));
    EXPECT_TRUE(QDir(QDir::tempPath()) == QDir(dir_.path()));
}

PrivateTemp::~PrivateTemp() {
    if (had_old_) {
        qputenv("TMPDIR", old_);
    } else {
        qunsetenv("TMPDIR");
    }
}

std::string PrivateTemp::leftovers() const {
    return QDir(dir_.path())
        .entryList({QStringLiteral("lx*")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
        .join(QStringLiteral(", "))
        .toStdString();
}

}  // namespace lx::test
