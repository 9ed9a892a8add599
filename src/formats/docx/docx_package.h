#pragma once

#include <QString>
#include <vector>

#include "formats/docx/relationships.h"
#include "formats/docx/zip_package.h"

namespace lx::docx {

// An opened DOCX: the ZIP package and its main document part, found through the package's
// officeDocument relationship rather than by a fixed name.
class DocxPackage {
public:
    explicit DocxPackage(const QString& path,
                         qint64 max_part_size = ZipPackage::kDefaultMaxPartSize);

    const ZipPackage& zip() const { return zip_; }
    const QString& main_part() const { return main_part_; }

private:
    ZipPackage zip_;
    QString main_part_;
};

}  // namespace lx::docx
