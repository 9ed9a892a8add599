#include "formats/qpdf_flate.h"

#include <QFile>

#include <QByteArray>
#include <string>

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

}  // namespace lx
