#pragma once

#include <QByteArray>
#include <QString>

struct zip;

namespace lx::docx {

// Read access to the parts of a ZIP package. A part is named as in the package model, with a
// leading slash ("/word/document.xml"); the ZIP entry is found by exact name first, then
// percent-decoded, then ignoring case, as part names compare without case.
class ZipPackage {
public:
    // A part that unpacks to more than this is refused: a few kilobytes of deflate data can
    // claim gigabytes, and reading such a part would exhaust memory.
    static constexpr qint64 kDefaultMaxPartSize = qint64(512) << 20;

    explicit ZipPackage(const QString& path, qint64 max_part_size = kDefaultMaxPartSize);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool has_part(const QString& part_name) const;
    // The unpacked bytes of a part; throws lx::Error when it is missing, damaged, encrypted or
    // larger than the bound.
    QByteArray read_part(const QString& part_name) const;

private:
    qint64 find_entry(const QString& part_name) const;

    struct zip* zip_ = nullptr;
    qint64 max_part_size_;
};

}  // namespace lx::docx
