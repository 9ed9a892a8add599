#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "engine/batch_runners.h"

namespace lx::test {

// A message as the test expects it. `prefix` allows error lines whose tail is a library's text.
struct Expected {
    QString kind;
    QString text;                  // payload text ("log", "status")
    std::optional<double> number;  // "progress" payload, or "status" progress
    bool prefix = false;
};

// Runs batches on the calling thread and keeps every message they post.
class BatchRecorder {
public:
    BatchRecorder();
    BatchChannel channel;
    std::vector<WorkerMessage> take_all();
};

// Compares a batch's messages with the expected ones, one by one, and its "done" record.
void expect_messages(const std::vector<WorkerMessage>& got, const std::vector<Expected>& want,
                     const QString& which, const DonePayload& done);

// The "status"/"progress" frame the runners put around each file of a batch of `total`.
std::vector<Expected> file_frame(int i, int total, const QString& name,
                                 const std::vector<Expected>& route_lines);

Expected log_line(const QString& text, bool prefix = false);

}  // namespace lx::test
