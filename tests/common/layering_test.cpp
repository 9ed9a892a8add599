// The folders of src/ are layers: a file includes headers of its own folder and of the
// layers below it, never above, so no two folders depend on each other.
#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

// The layers, lowest first, by folder below src/. A folder's rank is that of the longest
// entry its path starts with; folders of equal rank may not include each other. Within
// formats/: PDF reading and writing and plain text at the bottom, the Image type with EXIF and
// image PDFs on the PDF writers, DOCX (whose pictures use the image headers) above them, and
// DOC/Word/LibreOffice on DOCX.
const std::pair<const char*, int> kLayers[] = {
    {"common", 0},         {"formats/pdf", 1}, {"formats/text", 1}, {"formats/images", 2},
    {"formats/docx", 3},   {"formats/office", 4}, {"ocr", 5},       {"tasks", 6},
    {"engine", 7},         {"app", 8},          {"cli", 8},
};

// Includes that still cross a layer the wrong way, each until a move of files ends it; an
// entry that no longer matches an include fails, so the list can only shrink.
const std::vector<std::pair<const char*, const char*>> kKnownUpward = {};

struct Rank {
    QString folder;  // the table's entry
    int rank = -1;
};

Rank rank_of(const QString& path) {
    Rank best;
    for (const auto& [folder, rank] : kLayers) {
        const QString f = QString::fromLatin1(folder);
        if ((path == f || path.startsWith(f + '/')) && f.size() > best.folder.size()) {
            best = {f, rank};
        }
    }
    return best;
}

const QString kSrc = QStringLiteral(LX_SOURCE_DIR "/src/");

}  // namespace

TEST(Layering, FoldersIncludeOnlyTheLayersBelow) {
    const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                     QRegularExpression::MultilineOption);
    QSet<QString> upward_seen;
    int files = 0;
    QDirIterator it(kSrc, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(kSrc.size());
        const Rank from = rank_of(path);
        if (from.rank < 0) {
            ADD_FAILURE() << path.toStdString() << " lies in a folder kLayers does not name";
            continue;
        }
        QFile f(kSrc + path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        for (auto m = include.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
            const QString header = m.next().captured(1);
            const Rank to = rank_of(header);
            if (to.rank < 0 || to.folder == from.folder || to.rank < from.rank) continue;
            const bool known =
                std::any_of(std::begin(kKnownUpward), std::end(kKnownUpward), [&](const auto& k) {
                    return path == QLatin1String(k.first) && header == QLatin1String(k.second);
                });
            if (known) {
                upward_seen.insert(path + " -> " + header);
                continue;
            }
            ADD_FAILURE() << path.toStdString() << " (" << from.folder.toStdString()
                          << ") includes " << header.toStdString() << " ("
                          << to.folder.toStdString() << "), a layer at or above its own";
        }
    }
    EXPECT_GT(files, 0);
    for (const auto& [file, header] : kKnownUpward) {
        EXPECT_TRUE(upward_seen.contains(QString::fromLatin1(file) + " -> " + header))
            << file << " no longer includes " << header << ": remove it from kKnownUpward";
    }
}

// The core runs without a window: no core source may include a widget header.
TEST(Layering, CoreNeverIncludesQtWidgets) {
    const QRegularExpression widget_include(QStringLiteral(
        R"(#\s*include\s*[<"](QtWidgets/|QApplication|QWidget|QMessageBox|QMainWindow|QDialog|QFileDialog))"));
    const QStringList areas = {"common", "tasks", "engine", "formats", "ocr"};
    int files = 0;
    for (const QString& area : areas) {
        QDirIterator it(kSrc + area, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            EXPECT_FALSE(widget_include.match(QString::fromUtf8(f.readAll())).hasMatch())
                << path.toStdString();
        }
    }
    EXPECT_GT(files, 0);
}
