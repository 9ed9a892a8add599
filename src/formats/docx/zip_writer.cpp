#include "formats/docx/zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>
#include <exception>

#include "common/errors.h"
#include "common/write_file_bytes.h"

namespace lx::docx {

namespace {

[[noreturn]] void fail(const char* what) {
    throw Error(QStringLiteral("无法生成 DOCX 压缩包（%1）").arg(QString::fromUtf8(what)));
}

struct SourceRef {
    zip_source_t* src;
    ~SourceRef() { zip_source_free(src); }
};

// The libzip source of a streamed entry. Exceptions never cross libzip's C code: the first one
// is kept and rethrown once the archive is given up.
struct ProducerSource {
    const std::function<QByteArray()>* produce;
    QByteArray pending;
    qsizetype offset = 0;
    bool finished = false;
    std::exception_ptr failure;
    zip_error_t error;

    static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<ProducerSource*>(user);
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_READ:
                return self->read(static_cast<char*>(data), len);
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);  // size unknown until the end
                return sizeof(*st);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error, data, len);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    zip_int64_t read(char* out, zip_uint64_t len) {
        zip_uint64_t copied = 0;
        try {
            while (copied < len) {
                if (offset >= pending.size()) {
                    if (finished) break;
                    pending = (*produce)();
                    offset = 0;
                    if (pending.isEmpty()) {
                        finished = true;
                        break;
                    }
                }
                const auto n =
                    std::min<zip_uint64_t>(len - copied, zip_uint64_t(pending.size() - offset));
                std::memcpy(out + copied, pending.constData() + offset, size_t(n));
                copied += n;
                offset += qsizetype(n);
            }
        } catch (...) {
            failure = std::current_exception();
            zip_error_set(&error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        return zip_int64_t(copied);
    }
};

}  // namespace

void write_zip_file(const QString& path, const std::vector<ZipEntry>& entries, size_t streamed_at,
                    const StreamedZipEntry& streamed) {
    const QString shown = QDir::toNativeSeparators(path);
    auto fail_file = [&](const QString& why) {
        throw Error(QStringLiteral("写入文件失败：%1（%2）").arg(shown, why));
    };
    // The archive is made in memory (compressed, so a fraction of the text) and written to
    // exactly `path`: a file libzip opened itself would be written to a temporary file of its
    // own and renamed, a second temporary beside the one the output already is.
    zip_error_t open_error;
    zip_error_init(&open_error);
    SourceRef buffer{zip_source_buffer_create(nullptr, 0, 0, &open_error)};
    if (buffer.src == nullptr) fail_file(QString::fromLocal8Bit(zip_error_strerror(&open_error)));
    zip_source_keep(buffer.src);  // still needed after the archive is closed
    zip_t* archive = zip_open_from_source(buffer.src, ZIP_TRUNCATE, &open_error);
    if (archive == nullptr) {
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&open_error));
        zip_error_fini(&open_error);
        fail_file(why);
    }
    ProducerSource producer{&streamed.produce, {}, 0, false, nullptr, {}};
    zip_error_init(&producer.error);
    auto give_up = [&] {
        const QString why = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        zip_error_fini(&producer.error);
        if (producer.failure) std::rethrow_exception(producer.failure);
        fail_file(why);
    };
    auto add = [&](const QString& name, zip_source_t* data) {
        if (data == nullptr) give_up();
        if (zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(data);
            give_up();
        }
    };
    for (size_t i = 0; i <= entries.size(); ++i) {
        if (i == std::min(streamed_at, entries.size())) {
            add(streamed.name, zip_source_function(archive, &ProducerSource::callback, &producer));
        }
        if (i == entries.size()) break;
        // The entries outlive zip_close below, so libzip may read them in place.
        const ZipEntry& e = entries[i];
        add(e.first,
            zip_source_buffer(archive, e.second.constData(), zip_uint64_t(e.second.size()), 0));
    }
    if (zip_close(archive) < 0) give_up();
    zip_error_fini(&producer.error);

    if (zip_source_open(buffer.src) < 0) {
        fail_file(QString::fromLocal8Bit(zip_error_strerror(zip_source_error(buffer.src))));
    }
    bool read_failed = false;
    write_file_pieces(path, [&](const PieceSink& write) {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            const zip_int64_t n =
                zip_source_read(buffer.src, chunk.data(), zip_uint64_t(chunk.size()));
            if (n < 0) read_failed = true;
            if (n <= 0) break;
            write(chunk.constData(), qsizetype(n));
        }
    });
    zip_source_close(buffer.src);
    if (read_failed) {
        QFile::remove(path);
        fail_file(QStringLiteral("无法读取压缩包数据"));
    }
}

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
