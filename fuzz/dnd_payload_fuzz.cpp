// Drop payloads: Tcl list text, URI lists and plain text, as a drop onto a list carries them.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "tasks/dnd_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    lx::parse_dnd_paths(text);
    lx::paths_from_dropped_text(text);
    QStringList items;
    lx::split_tcl_list(text, &items);
    return 0;
}
