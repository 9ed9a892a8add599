#include "tasks/file_expansion.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "common/file_names.h"

#ifndef Q_OS_WIN
#include <dirent.h>
#endif

namespace lx {

const OutputFolderNames& output_folder_names() {
    static const OutputFolderNames names{
        QStringLiteral("转换输出_TXT"),    QStringLiteral("转换输出_DOCX"),
        QStringLiteral("转换输出_PDF"),    QStringLiteral("图片OCR输出_TXT"),
        QStringLiteral("图片OCR输出_PDF"), QStringLiteral("_images"),
    };
    return names;
}

const QStringList& document_extensions() {
    static const QStringList exts{".pdf", ".docx", ".doc", ".txt"};
    return exts;
}

const QStringList& image_extensions() {
    static const QStringList exts{".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".webp"};
    return exts;
}

bool has_extension(const QString& path, const QStringList& exts) {
    const QString ext = extension_of(file_name_of(path));
    return !ext.isEmpty() && exts.contains(ext);
}

QString absolute_normalised_path(const QString& path) {
    QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // ".." at the root stays at the root: "/a/../../b" is "/b", as the file system sees it.
    while (clean.startsWith(QLatin1String("/../")) || clean == QLatin1String("/..")) {
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    }
    return QDir::toNativeSeparators(clean);
}

namespace {

bool is_link_to_folder(const QFileInfo& info) {
    return info.isSymLink() || info.isJunction();
}

// The entries of a folder whose names do not survive decoding (Qt may not list them at all),
// with the extension wanted.
void find_undecodable_names(const QString& folder, const QStringList& exts, QStringList* out) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    Q_UNUSED(exts);
    Q_UNUSED(out);  // names are UTF-16 there: every one decodes
#else
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) == raw) continue;
        const QString path = QDir(folder).filePath(name);
        // A folder of such a name cannot be entered: whatever it holds is named through it.
        const bool is_folder = entry->d_type == DT_DIR;
        if (is_folder) {
            out->append(QDir::toNativeSeparators(path + QLatin1Char('/')));
        } else if (has_extension(path, exts)) {
            out->append(QDir::toNativeSeparators(path));
        }
    }
    closedir(dir);
#endif
}

// The folders this program writes beside its inputs: the default output folders of both
// tabs, and a Word file's picture folder "{base}_images". Walking into them on a second run
// would take the earlier outputs as new inputs.
bool is_own_output_folder(const QString& name, const QSet<QString>& word_bases) {
    const OutputFolderNames& names = output_folder_names();
    if (names.default_folders().contains(name)) return true;
    const QString& suffix = names.pictures_suffix;
    return name.endsWith(suffix) && word_bases.contains(name.chopped(suffix.size()));
}

// The files of the kind anywhere below a folder passed over, for the note that names it.
int count_files_below(const QString& folder, const QStringList& exts) {
    int count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (has_extension(it.next(), exts)) ++count;
    }
    return count;
}

// The base name of a Word file ("a" for "a.docx" or "a.DOC"), or nothing.
QString word_base_name(const QString& file_name) {
    const QString lower = file_name.toLower();
    for (const QLatin1String ext : {QLatin1String(".docx"), QLatin1String(".doc")}) {
        if (lower.endsWith(ext)) return file_name.chopped(ext.size());
    }
    return QString();
}

// Sorts paths of one folder by their names in natural order.
void sort_natural(QStringList& paths, const NaturalNameOrder& order) {
    std::sort(paths.begin(), paths.end(), [&](const QString& a, const QString& b) {
        return order.less(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
}

// Walks one folder depth-first, each folder's files before its sub-folders, both in natural
// name order. An explicit stack keeps very deep trees from exhausting the call stack.
void walk_folder(const QString& top, const QStringList& exts, QStringList* out,
                 QStringList* undecodable, QList<PassedOverFolder>* passed_over) {
    const NaturalNameOrder order;
    QStringList pending{top};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        QStringList subfolders;
        QStringList files;
        QSet<QString> word_bases;
        // Hidden entries count like any other.
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (is_undecodable_path(it.filePath())) {
                // The listing's type may say "file", but no call can open it by this name.
                continue;
            } else if (info.isDir()) {
                if (!is_link_to_folder(info)) subfolders.append(it.filePath());
            } else if (info.isFile()) {
                if (const QString base = word_base_name(it.fileName()); !base.isEmpty()) {
                    word_bases.insert(base);
                }
                // Only regular files (or links to them): a FIFO or device named *.txt would
                // block the reader, a dangling link has nothing to read.
                const QString path = QDir::toNativeSeparators(it.filePath());
                if (has_extension(path, exts)) files.append(path);
            }
        }
        sort_natural(files, order);
        out->append(files);
        sort_natural(subfolders, order);
        if (undecodable != nullptr) find_undecodable_names(folder, exts, undecodable);
        for (auto i = subfolders.size(); i > 0; --i) {
            const QString& sub = subfolders[i - 1];
            if (!is_own_output_folder(QFileInfo(sub).fileName(), word_bases)) {
                pending.append(sub);
            } else if (passed_over != nullptr) {
                passed_over->append({QDir::toNativeSeparators(sub), count_files_below(sub, exts)});
            }
        }
    }
}

}  // namespace

NaturalNameOrder::NaturalNameOrder() : collator_(QLocale(QLocale::Chinese, QLocale::China)) {
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool NaturalNameOrder::less(const QString& a, const QString& b) const {
    const int c = collator_.compare(a, b);
    // Names the collation holds equal ("a" and "A", "img1" and "img01") keep a fixed order.
    return c != 0 ? c < 0 : a < b;
}

bool is_undecodable_path(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter)) return false;
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

QStringList iter_files_from_paths(const QStringList& paths, const QStringList& exts,
                                  QStringList* undecodable, QList<PassedOverFolder>* passed_over) {
    QStringList found;
    for (const QString& raw : paths) {
        if (raw.isEmpty()) continue;
        const QString path = absolute_normalised_path(raw);
        const QFileInfo info(path);
        if (info.isDir()) {
            QList<PassedOverFolder> here;
            walk_folder(QDir::fromNativeSeparators(path), exts, &found, undecodable, &here);
            const NaturalNameOrder order;
            std::sort(here.begin(), here.end(),
                      [&](const PassedOverFolder& a, const PassedOverFolder& b) {
                          return order.less(a.path, b.path);
                      });
            if (passed_over != nullptr) passed_over->append(here);
        } else if (info.isFile() && has_extension(path, exts)) {
            found.append(path);
        }
    }
    found.removeDuplicates();  // keeps the first occurrence, exact comparison
    return found;
}

QStringList append_new_paths(QStringList& list, const QStringList& found) {
    QSet<QString> present(list.cbegin(), list.cend());
    QStringList added;
    for (const QString& path : found) {
        if (present.contains(path)) continue;
        present.insert(path);
        list.append(path);
        added.append(path);
    }
    return added;
}

}  // namespace lx
