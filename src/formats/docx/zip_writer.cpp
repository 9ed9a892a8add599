#include "formats/docx/zip_writer.h"

#include <zip.h>

#include "common/errors.h"

namespace lx::docx {

namespace {

[[noreturn]] void fail(const char* what) {
    throw Error(QStringLiteral("无法生成 DOCX 压缩包（%1）").arg(QString::fromUtf8(what)));
}

struct SourceRef {
    zip_source_t* src;
    ~SourceRef() { zip_source_free(src); }
};

}  // namespace

QByteArray build_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    SourceRef buffer{zip_source_buffer_create(nullptr, 0, 0, &error)};
    if (buffer.src == nullptr) fail(zip_error_strerror(&error));
    zip_source_keep(buffer.src);  // still needed after the archive is closed

    zip_t* archive = zip_open_from_source(buffer.src, ZIP_TRUNCATE, &error);
    if (archive == nullptr) fail(zip_error_strerror(&error));

    for (const ZipEntry& e : entries) {
        // The entries outlive zip_close below, so libzip may read them in place.
        zip_source_t* data =
            zip_source_buffer(archive, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        if (data == nullptr) {
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            fail(why.toUtf8().constData());
        }
        if (zip_file_add(archive, e.first.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(data);
            const QString why = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            fail(why.toUtf8().constData());
        }
    }
    if (zip_close(archive) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        fail(why.toUtf8().constData());
    }

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer.src, &st) < 0 || zip_source_open(buffer.src) < 0) {
        fail(zip_error_strerror(zip_source_error(buffer.src)));
    }
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_source_read(buffer.src, out.data(), st.size);
    zip_source_close(buffer.src);
    if (n < 0 || zip_uint64_t(n) != st.size) fail("read back failed");
    return out;
}

}  // namespace lx::docx
