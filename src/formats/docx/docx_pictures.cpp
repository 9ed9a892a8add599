// extract_docx_images: copies the pictures of the main document part into a folder.
#include "formats/docx/docx.h"

#include <QDir>

#include "common/errors.h"
#include "common/write_file_bytes.h"
#include "formats/docx/docx_package.h"
#include "formats/docx/part_names.h"

namespace lx {

int extract_docx_images(const QString& docx_path, const QString& out_dir,
                        const StopFlag* stop_evt) {
    // Opening comes first: a file that cannot be read leaves no empty folder behind.
    const docx::DocxPackage package(docx_path);
    const std::vector<docx::Relationship> rels =
        docx::read_relationships(package.zip(), package.main_part());

    const QDir dir(out_dir);
    int count = 0;
    for (const docx::Relationship& r : rels) {
        if (stop_requested(stop_evt)) break;
        if (!r.type.contains(QStringLiteral("image"))) continue;
        // A linked picture lives outside the package: there is nothing to copy.
        if (r.external) continue;
        const QByteArray bytes =
            package.zip().read_part(r.target_part, docx::ZipPackage::Content::Binary);
        // The folder is made for the first picture only: a document without any leaves none.
        if (count == 0 && !QDir().mkpath(out_dir)) {
            throw Error(
                QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(out_dir)));
        }
        ++count;
        // The extension is cleaned so a crafted part name cannot leave the folder.
        const QString name =
            QStringLiteral("image_%1%2").arg(count).arg(docx::safe_extension(r.target_part));
        write_file_bytes(dir.filePath(name), bytes);
    }
    return count;
}

}  // namespace lx
