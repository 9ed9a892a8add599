#pragma once

#include <QString>
#include <QStringList>

// `summary`: the reports of all parts of a batch merged into its final counts.
namespace lx::cli {

struct ReportCounts {
    int done = 0;
    int skipped = 0;
    int failed = 0;
    int cut = 0;
    QStringList warnings;  // lines that are no report line, named by file and line number
};

// Reads the report files in order. A source reported more than once (a part run again) counts
// once, by its last line, except that a skip for an output already there ("skipped" with an
// output) keeps what an earlier line said: the file was converted before. An unfinished last
// line (a batch killed while writing it) is passed over. Throws lx::Error when a file cannot
// be read.
ReportCounts merge_reports(const QStringList& files);

// "完成：成功 a，跳过 b，失败 c" with "，未完成 d" when some were cut: the batch's final line.
QString counts_line(const ReportCounts& counts);

}  // namespace lx::cli
