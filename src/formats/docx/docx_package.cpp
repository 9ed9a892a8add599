#include "formats/docx/docx_package.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "common/errors.h"

namespace lx::docx {

namespace {

// Transitional and strict packages name the relationship differently; both end the same way.
bool is_office_document(const Relationship& r) {
    return r.type.endsWith(QStringLiteral("/officeDocument"));
}

// Parts that hold pictures or embedded files: held to the size bound only, as they barely
// compress (a picture costs its own bytes wherever it is read).
bool is_binary_part(const QString& name) {
    static const QStringList binary{
        QStringLiteral("png"),   QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("gif"),   QStringLiteral("bmp"), QStringLiteral("tif"),
        QStringLiteral("tiff"),  QStringLiteral("emf"), QStringLiteral("wmf"),
        QStringLiteral("bin"),   QStringLiteral("wdp"), QStringLiteral("jfif"),
        QStringLiteral("odttf"), QStringLiteral("ttf")};
    return binary.contains(QFileInfo(name).suffix().toLower());
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

void check_package_limits(const QString& path, qint64 max_part_size) {
    int code = 0;
#ifdef _WIN32
    const QByteArray native = path.toUtf8();  // libzip takes UTF-8 names on Windows
#else
    const QByteArray native = QFile::encodeName(path);
#endif
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(native.constData(), ZIP_RDONLY, &code));
    if (!zip) {
        if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
        ZipPackage opened(path);  // throws the reader's message for this package
        throw Error(QStringLiteral("DOCX 文件已损坏：%1").arg(path));
    }
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    std::unique_ptr<char[]> buffer(new char[1 << 16]);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME)) {
            continue;
        }
        const QString name = QString::fromUtf8(st.name);
        const bool packed = !is_binary_part(name) && (st.valid & ZIP_STAT_COMP_SIZE) &&
                            (!(st.valid & ZIP_STAT_COMP_METHOD) || st.comp_method != ZIP_CM_STORE);
        const qint64 ratio_bound =
            packed
                ? ZipPackage::max_xml_size(qint64(std::min<zip_uint64_t>(st.comp_size, 1ULL << 40)))
                : max_part_size;
        // The same words as the reader's own refusal of the part.
        const auto check = [&](zip_uint64_t size) {
            if (size > zip_uint64_t(max_part_size)) {
                throw Error(QStringLiteral("DOCX 文件过大：%1 解压后超过 %2 MiB 的上限，拒绝读取")
                                .arg(name, QString::number(max_part_size >> 20)));
            }
            if (size > zip_uint64_t(ratio_bound)) {
                const qint64 ratio = size > zip_uint64_t(ZipPackage::kLargeSize)
                                         ? ZipPackage::kMaxLargeRatio
                                         : ZipPackage::kMaxRatio;
                throw Error(QStringLiteral("DOCX 文件异常：%1 解压后超过压缩大小的 %2 "
                                           "倍（疑为恶意构造的压缩炸弹），拒绝读取")
                                .arg(name, QString::number(ratio)));
            }
        };
        if (st.valid & ZIP_STAT_SIZE) check(st.size);
        // The declared size may lie: the part is unpacked and counted.
        std::unique_ptr<zip_file_t, FileCloser> file(
            zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!file) continue;  // encrypted or damaged: the other program says so
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer.get(), 1 << 16);
            if (n <= 0) break;
            total += zip_uint64_t(n);
            check(total);
        }
    }
}

DocxPackage::DocxPackage(const QString& path, qint64 max_part_size) : zip_(path, max_part_size) {
    const QString root = QStringLiteral("/");
    if (!zip_.has_part(QStringLiteral("/_rels/.rels"))) {
        throw Error(QStringLiteral("不是有效的 DOCX 文件：缺少包关系部件 _rels/.rels"));
    }
    for (const Relationship& r : read_relationships(zip_, root)) {
        if (r.external || !is_office_document(r)) continue;
        if (!zip_.has_part(r.target_part)) {
            throw Error(
                QStringLiteral("DOCX 文件已损坏：缺少主文档部件 %1").arg(r.target_part.mid(1)));
        }
        main_part_ = r.target_part;
        return;
    }
    throw Error(QStringLiteral("不是有效的 DOCX 文件：找不到主文档部件"));
}

}  // namespace lx::docx
