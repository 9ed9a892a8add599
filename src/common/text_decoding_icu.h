#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// ICU's charset detector and converters, for reading text files of unknown encoding.
namespace lx {

struct CharsetCandidate {
    QByteArray name;  // ICU's name: "GB18030", "Shift_JIS", "windows-1252" ...
    int confidence;   // 1..100
};

// The detector's candidates for b, most confident first, judged on at most the first MiB.
QList<CharsetCandidate> detect_charsets(const QByteArray& b);

// b decoded with ICU's converter `name`; nothing when the converter is unknown or meets a byte
// sequence that is illegal or unmapped in it.
std::optional<QString> decode_with_icu_strict(const QByteArray& b, const char* name);

}  // namespace lx
