#pragma once

#include <QString>
#include <cstddef>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

namespace lx {

// Makes `data` the stream's content, compressed with zlib and marked /FlateDecode. level is
// zlib's, -1 for its default.
void set_flate_stream_data(QPDFObjectHandle stream, const char* data, std::size_t size,
                           int level = -1);

// A file name as qpdf's file calls take it.
std::string file_name_for_qpdf(const QString& path);

}  // namespace lx
