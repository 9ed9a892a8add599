#pragma once

#include <cstddef>
#include <qpdf/QPDFObjectHandle.hh>

namespace lx {

// Makes `data` the stream's content, compressed with zlib and marked /FlateDecode. level is
// zlib's, -1 for its default.
void set_flate_stream_data(QPDFObjectHandle stream, const char* data, std::size_t size,
                           int level = -1);

}  // namespace lx
