#pragma once

#include <QByteArray>
#include <QString>

namespace lx::fuzz {

// A file that holds one fuzz input, for readers that take a path. It lives in memory-backed
// /dev/shm when there is one, is named after the process, and is rewritten for every input.
QString write_input_file(const char* suffix, const uint8_t* data, size_t size);

}  // namespace lx::fuzz
