#pragma once

#include <QList>
#include <QString>

#include "engine/batch_plan.h"

// Resuming a batch: a source whose output already exists under the name the batch gives it is
// not converted again. Outputs are written under a temporary name and moved into place in one
// step, so an existing final name is a complete file.
namespace lx {

// The path the batch gives each item's output in a folder that holds none of them yet:
// "{base}.{ext}" in the item's output folder, numbered "{base}(n).{ext}" for the n-th later
// item of the list that takes the same name. Items that keep their format (a TXT to txt) write
// nothing and take no name. Empty for a merged image PDF.
QStringList planned_outputs(const BatchPlan& plan);

// Takes out of plan.items (and plan.sources beside them) those whose planned output exists,
// in order, each with a
// "[跳过] a.pdf 已有输出 a.txt" line in plan.notes, counted among the skipped files.
QList<DoneItem> take_done_items(BatchPlan& plan);

}  // namespace lx
