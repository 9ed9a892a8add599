#include "ocr/ocr_test_tools.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "ocr/tesseract_runner.h"
#include "support/test_support.h"

namespace lx::test {

ToolPaths real_tools() {
    ToolPaths tools;
    tools.tesseract = QStringLiteral("/usr/bin/tesseract");
    tools.tessdata = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    tools.poppler_bin = QStringLiteral("/usr/bin");
    return tools;
}

ToolPaths tools_of(std::optional<QString> tesseract, std::optional<QString> tessdata,
                   std::optional<QString> poppler) {
    ToolPaths tools;
    tools.tesseract = std::move(tesseract);
    tools.tessdata = std::move(tessdata);
    tools.poppler_bin = std::move(poppler);
    return tools;
}

FakeTesseract::FakeTesseract(const QString& body, const QStringList& languages) {
    const QString script =
        QStringLiteral(
            "#!/bin/sh\n"
            "if [ \"$1\" = --list-langs ]; then\n"
            "  echo 'List of available languages in \"/fake/\" (%2):'\n"
            "  printf '%s\\n' %3\n"
            "  exit 0\n"
            "fi\n"
            "d='%1'\n"
            "n=$(cat \"$d/calls\" 2>/dev/null || echo 0)\n"
            "echo $((n + 1)) > \"$d/calls\"\n"
            "printf '%s\\n' \"$@\" > \"$d/args\"\n"
            "printf '%s' \"${OMP_THREAD_LIMIT-<unset>}\" > \"$d/omp\"\n"
            "dirname \"$1\" > \"$d/scratch\"\n"
            "cp \"$1\" \"$d/seen.png\" 2>/dev/null\n")
            .arg(dir_.path(), QString::number(languages.size()), languages.join(QLatin1Char(' '))) +
        body + QLatin1Char('\n');
    write_file(path(), script.toUtf8());
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString FakeTesseract::path() const {
    return dir_.filePath(QStringLiteral("tesseract"));
}

int FakeTesseract::calls() const {
    return QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("calls")))).trimmed().toInt();
}

QStringList FakeTesseract::args() const {
    QString text = QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("args"))));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString FakeTesseract::omp_thread_limit() const {
    return QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("omp"))));
}

QString FakeTesseract::scratch_folder() const {
    return QString::fromUtf8(read_file(dir_.filePath(QStringLiteral("scratch")))).trimmed();
}

QString FakeTesseract::seen_image() const {
    return dir_.filePath(QStringLiteral("seen.png"));
}

namespace {

quint32 crc32_of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uchar>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray big_endian(quint32 value) {
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray png_chunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    return big_endian(static_cast<quint32>(data.size())) + typed + big_endian(crc32_of(typed));
}

QByteArray little_endian(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
    return out;
}

// One image file directory of a 1-bit, uncompressed, one-strip TIFF page.
QByteArray tiff_directory(quint32 width, quint32 height, quint32 strip_at, quint32 next_at) {
    constexpr quint16 kShort = 3, kLong = 4;
    const quint32 strip_bytes = (width + 7) / 8 * height;
    const struct {
        quint16 tag, type;
        quint32 value;
    } entries[] = {
        {256, kLong, width}, {257, kLong, height}, {258, kShort, 1},
        {259, kShort, 1},    {262, kShort, 0},     {273, kLong, strip_at},
        {277, kShort, 1},    {278, kLong, height}, {279, kLong, strip_bytes},
    };
    QByteArray out = little_endian(std::size(entries), 2);
    for (const auto& e : entries) {
        out += little_endian(e.tag, 2) + little_endian(e.type, 2) + little_endian(1, 4) +
               little_endian(e.value, 4);
    }
    return out + little_endian(next_at, 4);
}

}  // namespace

QByteArray tiff_with_bomb_page(int width, int height) {
    constexpr quint32 kDirectory = 2 + 9 * 12 + 4;
    constexpr quint32 kFirst = 8, kSecond = kFirst + kDirectory, kStrip = kSecond + kDirectory;
    return QByteArray("II*\0", 4) + little_endian(kFirst, 4) +
           tiff_directory(8, 8, kStrip, kSecond) + tiff_directory(width, height, kStrip, 0) +
           QByteArray(8, '\0');
}

QByteArray tiff_of_pages(int pages, int width, int height) {
    constexpr quint32 kDirectory = 2 + 9 * 12 + 4;
    const quint32 strip = 8 + kDirectory * quint32(pages);
    QByteArray out = QByteArray("II*\0", 4) + little_endian(8, 4);
    for (int i = 0; i < pages; ++i) {
        const quint32 next = i + 1 < pages ? 8 + kDirectory * quint32(i + 1) : 0;
        out += tiff_directory(width, height, strip, next);
    }
    return out + QByteArray(qsizetype(width + 7) / 8 * height, '\0');
}

QByteArray png_bomb(int width, int height) {
    const int row_bytes = 1 + (width + 7) / 8;  // the filter byte, then the bits
    QByteArray rows(qsizetype(row_bytes) * height, char(0xFF));
    for (int y = 0; y < height; ++y) rows[qsizetype(y) * row_bytes] = 0;
    QByteArray header = big_endian(width) + big_endian(height);
    header += QByteArray("\x01\x00\x00\x00\x00", 5);  // 1-bit grey, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", qCompress(rows, 9).mid(4)) +  // qCompress: a size, then zlib
           png_chunk("IEND", {});
}

QByteArray blank_page_pdf(double width, double height, double user_unit) {
    const QString unit =
        user_unit == 1.0 ? QString() : QStringLiteral(" /UserUnit %1").arg(user_unit);
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        QStringLiteral("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %1 %2]%3 /Contents 4 0 R "
                       "/Resources << >> >>")
            .arg(width)
            .arg(height)
            .arg(unit)
            .toLatin1(),
        "<< /Length 3 >>\nstream\nq Q\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets) {
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

TimeLimitScope::TimeLimitScope(qint64 base_ms, qint64 ms_per_megapixel) {
    const TesseractTimeLimit old = tesseract_time_limit();
    base_ms_ = old.base_ms;
    ms_per_megapixel_ = old.ms_per_megapixel;
    set_tesseract_time_limit({base_ms, ms_per_megapixel});
}

TimeLimitScope::~TimeLimitScope() {
    set_tesseract_time_limit({base_ms_, ms_per_megapixel_});
}

}  // namespace lx::test
