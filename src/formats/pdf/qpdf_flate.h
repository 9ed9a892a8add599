#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

namespace lx {

// Makes `data` the stream's content, compressed with zlib and marked /FlateDecode. level is
// zlib's, -1 for its default.
void set_flate_stream_data(QPDFObjectHandle stream, const char* data, std::size_t size,
                           int level = -1);

// A file name as qpdf's file calls take it.
std::string file_name_for_qpdf(const QString& path);

// Writes pdf to exactly `path` with a writer that `setup` configures. Unlike a QPDFWriter given
// the file name, every write, the last flush and the close are checked (and the data synced
// where the file system reports late): a full disk throws std::runtime_error.
void write_qpdf_file(QPDF& pdf, const QString& path, const std::function<void(QPDFWriter&)>& setup);

}  // namespace lx
