#include "formats/docx/zip_package.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "common/errors.h"

namespace lx::docx {

namespace {

QByteArray native_path(const QString& path) {
#ifdef _WIN32
    return path.toUtf8();  // libzip takes UTF-8 names on Windows
#else
    return QFile::encodeName(path);
#endif
}

// An OLE compound file: what Word makes of an encrypted DOCX, and the legacy .doc format.
bool is_compound_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

QString open_error_text(const QString& path, int code) {
    const QString file = QDir::toNativeSeparators(path);
    switch (code) {
        case ZIP_ER_NOENT:
            return QStringLiteral("文件不存在：%1").arg(file);
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
            return QStringLiteral("无法打开文件：%1").arg(file);
        case ZIP_ER_NOZIP:
            if (is_compound_file(path)) {
                return QStringLiteral("不是 DOCX 文件（文件已加密，或是旧版 .doc 格式）：%1")
                    .arg(file);
            }
            return QStringLiteral("不是 DOCX 文件（不是 ZIP 压缩包）：%1").arg(file);
        default: {
            zip_error_t err;
            zip_error_init_with_code(&err, code);
            const QString reason = QString::fromUtf8(zip_error_strerror(&err));
            zip_error_fini(&err);
            return QStringLiteral("DOCX 文件已损坏（%1）：%2").arg(reason, file);
        }
    }
}

QString entry_name(const QString& part_name) {
    return part_name.startsWith(u'/') ? part_name.mid(1) : part_name;
}

QString too_big_text(const QString& name, qint64 bound) {
    return QStringLiteral("DOCX 文件过大：%1 解压后超过 %2 MiB 的上限，拒绝读取")
        .arg(name, QString::number(bound >> 20));
}

QString bomb_text(const QString& name, qint64 ratio) {
    return QStringLiteral(
               "DOCX 文件异常：%1 解压后超过压缩大小的 %2 倍（疑为恶意构造的压缩炸弹），拒绝读取")
        .arg(name, QString::number(ratio));
}

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

ZipPackage::ZipPackage(const QString& path, qint64 max_part_size) : max_part_size_(max_part_size) {
    int code = 0;
    zip_ = zip_open(native_path(path).constData(), ZIP_RDONLY, &code);
    if (zip_ == nullptr && code == ZIP_ER_MEMORY) throw std::bad_alloc();
    if (zip_ == nullptr) throw Error(open_error_text(path, code));
}

ZipPackage::~ZipPackage() {
    if (zip_ != nullptr) zip_discard(zip_);
}

qint64 ZipPackage::find_entry(const QString& part_name) const {
    const QString name = entry_name(part_name);
    QList<QByteArray> candidates{name.toUtf8()};
    if (name.contains(u'%')) candidates.append(QUrl::fromPercentEncoding(name.toUtf8()).toUtf8());
    for (zip_flags_t flags : {zip_flags_t(0), zip_flags_t(ZIP_FL_NOCASE)}) {
        for (const QByteArray& c : candidates) {
            const zip_int64_t index = zip_name_locate(zip_, c.constData(), flags);
            if (index >= 0) return index;
        }
    }
    return -1;
}

bool ZipPackage::has_part(const QString& part_name) const {
    return find_entry(part_name) >= 0;
}

qint64 ZipPackage::max_xml_size(qint64 packed_size) {
    const qint64 bound =
        std::min(kMaxRatio * packed_size, std::max(kLargeSize, kMaxLargeRatio * packed_size));
    return std::max(kRatioFreeSize, bound);
}

QByteArray ZipPackage::read_part(const QString& part_name, Content content) const {
    QByteArray out;
    read_part_pieces(part_name, content,
                     [&out](const char* data, qsizetype size) { out.append(data, size); });
    return out;
}

void ZipPackage::read_part_pieces(
    const QString& part_name, Content content,
    const std::function<void(const char* data, qsizetype size)>& sink) const {
    const QString name = entry_name(part_name);
    const qint64 index = find_entry(part_name);
    if (index < 0) throw Error(QStringLiteral("DOCX 文件已损坏：缺少部件 %1").arg(name));

    zip_stat_t st;
    zip_stat_init(&st);
    const bool stated = zip_stat_index(zip_, zip_uint64_t(index), 0, &st) == 0;
    const bool has_size = stated && (st.valid & ZIP_STAT_SIZE);
    // A stored (uncompressed) entry has no ratio to check; its bytes are in the file already.
    const bool packed = content == Content::Xml && stated && (st.valid & ZIP_STAT_COMP_SIZE) &&
                        (!(st.valid & ZIP_STAT_COMP_METHOD) || st.comp_method != ZIP_CM_STORE);
    const qint64 ratio_bound =
        packed ? max_xml_size(qint64(std::min<zip_uint64_t>(st.comp_size, 1ULL << 40)))
               : std::numeric_limits<qint64>::max();
    auto check_size = [&](zip_uint64_t size) {
        if (size > zip_uint64_t(max_part_size_)) throw Error(too_big_text(name, max_part_size_));
        if (size > zip_uint64_t(ratio_bound)) {
            // Past kLargeSize the part is over kMaxLargeRatio; below it, over kMaxRatio.
            throw Error(
                bomb_text(name, size > zip_uint64_t(kLargeSize) ? kMaxLargeRatio : kMaxRatio));
        }
    };
    if (has_size) check_size(st.size);

    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip_, zip_uint64_t(index), 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(zip_));
        if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) {
            throw Error(QStringLiteral("DOCX 文件中的部件 %1 已加密，无法读取").arg(name));
        }
        throw Error(QStringLiteral("无法读取 DOCX 文件中的部件 %1（%2）")
                        .arg(name, QString::fromUtf8(zip_strerror(zip_))));
    }

    // The declared size may lie, so both bounds are also kept while unpacking.
    qint64 unpacked = 0;
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_MEMORY) {
                throw std::bad_alloc();
            }
            throw Error(QStringLiteral("DOCX 文件已损坏：无法解压部件 %1（%2）")
                            .arg(name, QString::fromUtf8(zip_file_strerror(file.get()))));
        }
        if (n == 0) break;
        unpacked += n;
        check_size(zip_uint64_t(unpacked));
        sink(buffer, qsizetype(n));
    }
}

}  // namespace lx::docx
