#include "formats/pdf/qpdf_flate.h"

#include <QFile>

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <qpdf/QUtil.hh>
#include <stdexcept>
#include <string>

#include "common/write_file_bytes.h"

namespace lx {

void set_flate_stream_data(QPDFObjectHandle stream, const char* data, std::size_t size, int level) {
    // qCompress gives a zlib stream behind a four-byte length.
    const QByteArray packed =
        qCompress(reinterpret_cast<const uchar*>(data), static_cast<qsizetype>(size), level);
    stream.replaceStreamData(std::string(packed.constData() + 4, std::size_t(packed.size() - 4)),
                             QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
}

std::string file_name_for_qpdf(const QString& path) {
#ifdef Q_OS_WIN
    return path.toStdString();  // qpdf opens UTF-8 names with the wide-character calls
#else
    return QFile::encodeName(path).toStdString();
#endif
}

void write_qpdf_file(QPDF& pdf, const QString& path,
                     const std::function<void(QPDFWriter&)>& setup) {
    const std::string name = file_name_for_qpdf(path);
    FILE* file = QUtil::safe_fopen(name.c_str(), "wb");  // throws when it cannot be opened
    try {
        QPDFWriter writer(pdf);
        writer.setOutputFile(name.c_str(), file, false);
        setup(writer);
        writer.write();
    } catch (...) {
        std::fclose(file);
        throw;
    }
    bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
#ifndef _WIN32
    ok = ok && sync_fd_if_reported_late(fileno(file));
#endif
    int err = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) throw std::runtime_error(std::strerror(err != 0 ? err : EIO));
}

}  // namespace lx
