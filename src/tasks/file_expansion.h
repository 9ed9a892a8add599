#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

namespace lx {

// Extensions the two task lists accept: lower case, with the dot, as extension_of gives them.
const QStringList& document_extensions();  // .pdf .docx .doc .txt
const QStringList& image_extensions();     // .png .jpg .jpeg .bmp .tif .tiff .webp

// True when the file's extension (extension_of, where ".pdf" has none) is one of exts.
bool has_extension(const QString& path, const QStringList& exts);

// Absolute against the current folder, with repeated separators, "." and ".." resolved;
// native separators (backslashes on Windows).
QString absolute_normalised_path(const QString& path);

// The order a folder's entries are taken in: by name, digits compared as numbers ("img2"
// before "img10"), letter case ignored, Chinese by pinyin (the zh_CN collation, which puts
// Chinese names before Latin ones). The collation is fixed rather than the user's locale, so a
// batch comes out the same on every machine; names it holds equal are ordered by their UTF-16
// code units.
class NaturalNameOrder {
public:
    NaturalNameOrder();
    bool less(const QString& a, const QString& b) const;

private:
    QCollator collator_;
};

// Expands files and folders into the files whose extension is in exts. Each path is made
// absolute and normalised; a folder is walked top-down (its files first, then each
// sub-folder, each in NaturalNameOrder of their names), without following links to folders
// and skipping folders that cannot be read. Inside a walk the program's own output folders are
// passed over ("转换输出_TXT", "转换输出_DOCX", "转换输出_PDF", "图片OCR输出_TXT", and
// "{base}_images" beside a Word file "{base}.docx" or "{base}.doc"); such a folder given
// directly is walked like any other. Missing paths and other files are dropped
// silently. Repeats are removed, keeping the first. When `undecodable` is given, it receives
// the files met in folders whose names are not valid in the file system's encoding (they show
// U+FFFD and cannot be opened by that name) and that would otherwise have been taken.
QStringList iter_files_from_paths(const QStringList& paths, const QStringList& exts,
                                  QStringList* undecodable = nullptr);

// A path that names nothing because it was decoded from bytes that are not valid in the file
// system's encoding.
bool is_undecodable_path(const QString& path);

// Appends to list each path of found not already in it (exact text comparison), and returns
// the appended paths in order.
QStringList append_new_paths(QStringList& list, const QStringList& found);

}  // namespace lx
