#pragma once

#include <QString>
#include <QStringList>

#include "engine/batch_kind.h"

// The two lines a batch's log starts with: a rule of 50 "=", then what runs where (the folder
// made absolute).
namespace lx {

QStringList document_batch_header(Target target, const QString& out_dir);
QStringList image_batch_header(const QString& out_dir);

}  // namespace lx
