#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading a text file of unknown encoding: byte-order marks, UTF-16 and UTF-8 by their
// structure, then ICU's charset detector.
namespace lx {

// How sure the reader of a text file is of its encoding.
enum class EncodingCertainty {
    Sure,     // a byte-order mark, UTF-16 by its zero bytes, valid UTF-8, or a clear detection
    Guessed,  // the detector's best fit among several, or too little text to tell
    Unknown,  // nothing fitted: the bytes were read as UTF-8 with the invalid ones dropped
};

// The encoding a text file was read in, named as ICU names it ("UTF-8", "UTF-16BE",
// "GB18030", "Big5", "Shift_JIS", "EUC-KR", "windows-1252", "ISO-8859-1" ...).
struct TextEncoding {
    QString name;
    EncodingCertainty certainty = EncodingCertainty::Sure;
};

struct DecodedText {
    QString text;
    TextEncoding encoding;
};

// A text file of unknown encoding, in this order:
// - a byte-order mark (UTF-8, UTF-16, UTF-32) decides; bytes that do not follow it are
//   Unknown;
// - UTF-16 without a mark when its zero bytes plainly show it;
// - strict UTF-8 (plain ASCII included);
// - ICU's charset detector: its best candidate that decodes strictly is Sure when its
//   confidence is at least 50 and 10 above the next candidate's;
// - otherwise GB18030 as a whole (four-byte sequences included) when it decodes, the files of
//   this program's users being Chinese far more often than anything else: Guessed;
// - otherwise the detector's best candidate that decodes, or windows-1252 / ISO-8859-1, which
//   lose no byte: Guessed;
// - UTF-8 with a few broken sequences (the detector's first candidate) is Unknown.
// A leading byte-order mark is removed from the text.
DecodedText decode_text_detecting(const QByteArray& b);

// The text of decode_text_detecting, or nothing when it is Unknown.
std::optional<QString> decode_text_file(const QByteArray& b);

}  // namespace lx
