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
    NotText,  // control characters or undecodable bytes throughout: no text in any encoding
};

// The encoding a text file was read in, named as ICU names it ("UTF-8", "UTF-16BE",
// "GB18030", "Big5", "Shift_JIS", "EUC-KR", "windows-1252", "ISO-8859-1" ...).
struct TextEncoding {
    QString name;
    EncodingCertainty certainty = EncodingCertainty::Sure;
    // Units or byte sequences after a byte-order mark that break its encoding, each read as
    // U+FFFD.
    qsizetype replaced = 0;
    // A file whose lines are partly UTF-8 and partly GB18030 is read line by line: name is
    // "UTF-8" and this many lines were read in GB18030.
    qsizetype gb18030_lines = 0;
};

struct DecodedText {
    QString text;
    TextEncoding encoding;
};

// A text file of unknown encoding, in this order:
// - a byte-order mark (UTF-8, UTF-16, UTF-32) decides: what breaks its encoding becomes
//   U+FFFD, counted in `replaced`;
// - UTF-16 without a mark when its zero bytes plainly show it;
// - strict UTF-8 (plain ASCII included);
// - lines that are each strict UTF-8 or strict GB18030, with both kinds present, are read
//   line by line;
// - a strict GB18030 or Big5 reading that gives mostly CJK characters of the encoding's
//   common area wins over whatever Western code page the detector names (the better of the
//   two when both fit); Sure when it is long enough and clear, else Guessed;
// - ICU's charset detector: its best candidate that decodes strictly is Sure when its
//   confidence is at least 50 and 10 above the next candidate's;
// - UTF-8 with a few broken sequences (the detector's first candidate) is Unknown;
// - otherwise the detector's best candidate that decodes, GB18030 as a whole, or windows-1252
//   / ISO-8859-1, which lose no byte: Guessed.
// Without a mark, a text read any of these ways that is full of control characters (random
// bytes, a binary file named .txt) is NotText.
// A leading byte-order mark is removed from the text.
DecodedText decode_text_detecting(const QByteArray& b);

// The text of decode_text_detecting, or nothing when it is Unknown or NotText.
std::optional<QString> decode_text_file(const QByteArray& b);

}  // namespace lx
