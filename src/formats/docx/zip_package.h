#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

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
    // Word's XML deflates 5 to 20 times, a document of one paragraph repeated some 100 times; a
    // compression bomb 200 to 1000 times. An XML part is refused, before its memory is taken,
    // once it unpacks past max_xml_size of its packed size: kMaxRatio times it, and past
    // kLargeSize only kMaxLargeRatio times it, as reading a large part costs several times its
    // size. Up to kRatioFreeSize a part is cheap to read whatever it holds.
    static constexpr qint64 kRatioFreeSize = qint64(8) << 20;
    static constexpr qint64 kMaxRatio = 200;
    static constexpr qint64 kLargeSize = qint64(64) << 20;
    static constexpr qint64 kMaxLargeRatio = 50;
    static qint64 max_xml_size(qint64 packed_size);

    explicit ZipPackage(const QString& path, qint64 max_part_size = kDefaultMaxPartSize);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // XML is parsed into a tree many times its size, so only XML parts are held to the ratio;
    // a picture costs its own bytes.
    enum class Content { Xml, Binary };

    bool has_part(const QString& part_name) const;
    // The unpacked bytes of a part; throws lx::Error when it is missing, damaged, encrypted,
    // larger than the bound or packed past the compression ratio (checked on the sizes the
    // package declares and again while unpacking, as they may lie), and std::bad_alloc when
    // memory runs out.
    QByteArray read_part(const QString& part_name, Content content = Content::Xml) const;
    // The same bytes handed to sink a piece at a time as they are unpacked, with the same checks,
    // so that a large part is never held whole.
    void read_part_pieces(const QString& part_name, Content content,
                          const std::function<void(const char* data, qsizetype size)>& sink) const;

private:
    qint64 find_entry(const QString& part_name) const;

    struct zip* zip_ = nullptr;
    qint64 max_part_size_;
};

}  // namespace lx::docx
