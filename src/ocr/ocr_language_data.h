#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "common/tool_paths.h"

namespace lx {

// The languages Tesseract has data for, as `tesseract --list-langs` prints them with the
// tessdata folder every OCR run is given. Nothing when Tesseract was not found or cannot say.
std::optional<QStringList> installed_ocr_languages(const ToolPaths& tools);

// Whether Tesseract has its orientation and script data (osd), with which it can find out
// how a page is turned. Asked once per Tesseract and tessdata folder for the process, unless
// a batch's plan told it with the list it read (remember_ocr_languages): a batch then asks
// Tesseract for its languages once.
bool ocr_orientation_available(const ToolPaths& tools);
void remember_ocr_languages(const ToolPaths& tools, const QStringList& installed);

// For a "+"-list of languages (normalised, as Tesseract's "-l" takes it): the message that names
// the languages without data and the installed ones by their names (ocr_language_display_name),
// with how to install the missing ones ("缺少 OCR 语言数据：日文（jpn）。已安装：中文（简体，
// chi_sim）、英文（eng）。
// 安装方法：…"), or nothing when every language has data. Orientation data (osd) is no
// language to recognise text in and is not offered as one.
std::optional<QString> missing_ocr_language_message(const QString& lang,
                                                    const QStringList& installed);

}  // namespace lx
