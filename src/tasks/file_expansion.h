#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

namespace lx {

// The names of the folders this program writes beside its inputs, the one table of them: the
// default output folder of each tab and format, and a Word file's picture folder. The folder
// walk passes over exactly these.
struct OutputFolderNames {
    QString documents_txt, documents_docx, documents_pdf;  // "转换输出_TXT" …
    QString images_txt, images_pdf;                        // "图片OCR输出_TXT" …
    QString pictures_suffix;                               // "_images": "{base}_images"
    QStringList default_folders() const {
        return {documents_txt, documents_docx, documents_pdf, images_txt, images_pdf};
    }
};
const OutputFolderNames& output_folder_names();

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
// passed over (output_folder_names: the default folders, and "{base}_images" beside a Word
// file "{base}.docx" or "{base}.doc"), and when `passed_over` is given it receives them with
// the number of files of the kind they hold; such a folder given directly is walked like any
// other. Missing paths and other files are dropped. Repeats are removed, keeping the first.
// When `undecodable` is given, it receives the files and folders met whose names are not
// valid in the file system's encoding (they show U+FFFD and cannot be opened by that name):
// the files that would otherwise have been taken, and every such folder (with a separator at
// its end).
struct PassedOverFolder {
    QString path;  // native separators
    int files = 0;
};
QStringList iter_files_from_paths(const QStringList& paths, const QStringList& exts,
                                  QStringList* undecodable = nullptr,
                                  QList<PassedOverFolder>* passed_over = nullptr);

// A path that names nothing because it was decoded from bytes that are not valid in the file
// system's encoding.
bool is_undecodable_path(const QString& path);

// Appends to list each path of found not already in it (exact text comparison), and returns
// the appended paths in order.
QStringList append_new_paths(QStringList& list, const QStringList& found);

}  // namespace lx
