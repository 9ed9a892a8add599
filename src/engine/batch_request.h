#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/batch_plan.h"

// The one way a front end starts a batch: it fills a BatchRequest (the window from its widgets,
// the command line from its arguments), turns it into a plan with plan_batch (batch_plan.h) and
// gets a BatchJob for the plan.
namespace lx {

class BatchJob;

// The files of a kind in the given paths: files as they are, folders searched recursively.
// Paths whose names cannot be decoded are left out and, when asked, listed in undecodable.
// When asked, subfolders receives, for each file found inside a given folder, the folder it
// lies in relative to that one ("一月" for 报告/一月/a.docx found by adding 报告); files given
// as they are get none.
QStringList expand_batch_paths(BatchKind kind, const QStringList& paths,
                               QStringList* undecodable = nullptr,
                               QHash<QString, QString>* subfolders = nullptr);

// The same with the "[跳过] …" lines for what the walk passed over: the program's own output
// folders (with the number of files in them), this batch's output folder `out_dir` when it is
// known and a walk met it (files given as they are stay), and names that cannot be decoded;
// `skipped` gets the number of entries named.
struct ExpandedPaths {
    QStringList items;
    QHash<QString, QString> subfolders;  // filled when asked for
    QStringList notes;
    int skipped = 0;
};
ExpandedPaths expand_batch_paths_noted(BatchKind kind, const QStringList& paths, bool keep_folders,
                                       const QString& out_dir = {});

// The default output folder for these items: default_output_folder_name(kind, target) beside
// them; empty for no items.
QString default_output_folder(BatchKind kind, const QStringList& items, Target target);

// The job for the plan. Its first signals are the two header lines, then the notes.
std::shared_ptr<BatchJob> make_batch_job(BatchPlan plan);

// The two lines a batch's log starts with: a rule of 50 "=", then what runs where (the folder
// made absolute).
QStringList document_batch_header(Target target, const QString& out_dir);
QStringList image_batch_header(const QString& out_dir);

// The status shown from a stop request until the batch has ended.
QString stopping_status_text();

}  // namespace lx
