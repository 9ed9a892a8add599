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

// The reader's size and ratio limits applied to every part of the package at `path`, for a
// DOCX that goes to another program (LibreOffice) rather than to the reader: each part is
// unpacked once as a stream and thrown away, so the check itself holds only a small buffer.
// XML parts are held to ZipPackage::max_xml_size, every part to max_part_size. Throws
// lx::Error with the reader's message ("DOCX 文件过大：…", "DOCX 文件异常：…压缩炸弹…") or
// its message for a damaged package.
void check_package_limits(const QString& path,
                          qint64 max_part_size = ZipPackage::kDefaultMaxPartSize);

}  // namespace lx::docx
