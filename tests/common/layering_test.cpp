// The folders of src/ are layers: a file includes headers of its own folder and of the
// layers below it, never above, so no two folders depend on each other.
#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// The layers, lowest first, by folder below src/. A folder's rank is that of the longest
// entry its path starts with, so a split folder ("formats/pdf", "formats/docx") gets rows of
// its own here; folders of equal rank may not include each other.
const std::pair<const char*, int> kLayers[] = {
    {"common", 0}, {"formats", 1}, {"ocr", 2}, {"tasks", 3}, {"engine", 4}, {"app", 5}, {"cli", 5},
};

// Includes that still cross a layer the wrong way, each until a move of files ends it: the
// Image type and the EXIF orientation live in ocr/ but are read by formats/'s image PDFs. When
// they move below formats/ (an images/ folder), this list empties; an entry that no longer
// matches an include fails, so the list can only shrink.
const std::pair<const char*, const char*> kKnownUpward[] = {
    {"formats/image_headers.cpp", "ocr/exif_orientation.h"},
    {"formats/image_stream.cpp", "ocr/image.h"},
    {"formats/image_pdf.cpp", "ocr/exif_orientation.h"},
    {"formats/image_pdf.cpp", "ocr/image.h"},
};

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
