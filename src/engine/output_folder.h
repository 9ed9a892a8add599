#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "engine/batch_kind.h"

// A batch's output folder: where it goes by default, made (by the plan, the only place that
// does) and checked, and what is said when it cannot be.
namespace lx {

struct BatchPlan;

// The default output folder for these items: default_output_folder_name(kind, target) beside
// them; empty for no items.
QString default_output_folder(BatchKind kind, const QStringList& items, Target target);

// Makes the folder with its parents and checks that a file can be made in it (a probe file of
// ours, created and removed). Nothing when it exists and takes files; otherwise the reason,
// in Chinese (os_error_text).
std::optional<QString> make_output_folder(const QString& folder);
// "无法创建输出目录：{folder}", or "无法写入输出目录：{folder}" when the folder is there.
QString output_folder_error_text(const QString& folder);
// What a front end says of a plan whose folder_error is set: output_folder_error_text with the
// reason, "无法写入输出目录：{folder}（文件系统只读）".
QString output_folder_refusal(const BatchPlan& plan);

}  // namespace lx
