// The core runs without a window: no core source may include a widget header.
#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

TEST(Layering, CoreNeverIncludesQtWidgets) {
    // Nothing anchors the end of a name, so QWidget also catches longer header names that begin
    // with it, and both quote styles and "#  include" match.
    const QRegularExpression widget_include(QStringLiteral(
        R"(#\s*include\s*[<"](QtWidgets/|QApplication|QWidget|QMessageBox|QMainWindow|QDialog|QFileDialog))"));
    const QStringList areas = {"common", "tasks", "engine", "formats", "ocr"};
    int files = 0;
    for (const QString& area : areas) {
        QDirIterator it(QStringLiteral(LX_SOURCE_DIR "/src/") + area, {"*.h", "*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            EXPECT_FALSE(widget_include.match(QString::fromUtf8(f.readAll())).hasMatch())
                << path.toStdString();
        }
    }
    // A wrong LX_SOURCE_DIR or renamed folders would leave nothing to iterate over, and the test
    // would then pass without having looked at a single source.
    EXPECT_GT(files, 0);
}
