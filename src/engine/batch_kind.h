#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The two kinds of batch and what differs between them, in one table, so that no front end
// decides documents-versus-images on its own.
namespace lx {

enum class BatchKind { Documents, Images };

// What a batch writes. Image batches write txt or (searchable) pdf.
enum class Target { Txt, Docx, Pdf };

// "txt", "docx", "pdf".
QString target_name(Target target);
// The target for a name in any letter case; nothing for another text.
std::optional<Target> target_from_name(const QString& name);

struct BatchKindInfo {
    QStringList extensions;    // lower case, with the dot: what the list and the folder walk take
    QString default_language;  // the tab's language before the user picks one
    QString pick_title;        // the files picker: "选择文件"
    QStringList pick_filters;  // its type filters
    QString add_files_label;   // "添加文件"
    QString added_text;        // "已添加 %1 个文件。"
    QString empty_list_text;   // the box when the list is empty at start
    QString start_label;       // "开始转换"
    QString progress_title;    // "转换进度"
    QString running_status;    // "正在转换…"
};

const BatchKindInfo& kind_info(BatchKind kind);

// The name of the default output folder: "转换输出_{FORMAT}" for documents, "图片OCR输出_TXT"
// or "图片OCR输出_PDF" for images.
QString default_output_folder_name(BatchKind kind, Target target);

}  // namespace lx
