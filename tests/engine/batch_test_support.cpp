#include "engine/batch_test_support.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace lx::test {

BatchRecorder::BatchRecorder()
    : channel{std::make_shared<MessageQueue>(), std::make_shared<StopFlag>(),
              std::make_shared<LiveValue<bool>>(true), std::make_shared<LiveValue<double>>(0.0)} {}

std::vector<WorkerMessage> BatchRecorder::take_all() {
    std::vector<WorkerMessage> out;
    while (auto m = channel.queue->try_get()) out.push_back(*m);
    return out;
}

Expected log_line(const QString& text, bool prefix) {
    return {"log", text, std::nullopt, prefix};
}

std::vector<Expected> file_frame(int i, int total, const QString& name,
                                 const std::vector<Expected>& route_lines) {
    std::vector<Expected> out;
    out.push_back({"status", QStringLiteral("处理 %1/%2: %3").arg(i).arg(total).arg(name),
                   (i - 1) * 100.0 / total});
    out.insert(out.end(), route_lines.begin(), route_lines.end());
    out.push_back({"progress", QString(), i * 100.0 / total});
    return out;
}

void expect_messages(const std::vector<WorkerMessage>& got, const std::vector<Expected>& want,
                     const QString& which, const DonePayload& done) {
    ASSERT_EQ(got.size(), want.size() + 1) << "messages besides the final done";
    for (size_t i = 0; i < want.size(); ++i) {
        const WorkerMessage& m = got[i];
        const Expected& e = want[i];
        SCOPED_TRACE(QStringLiteral("message %1: %2 %3").arg(i).arg(e.kind, e.text).toStdString());
        EXPECT_EQ(m.which, which);
        EXPECT_EQ(m.kind, e.kind);
        if (e.kind == "progress") {
            ASSERT_TRUE(std::holds_alternative<double>(m.payload));
            EXPECT_NEAR(std::get<double>(m.payload), *e.number, 1e-9);
            EXPECT_FALSE(m.progress.has_value());
            continue;
        }
        if (e.prefix) {
            EXPECT_TRUE(m.payload_text().startsWith(e.text)) << m.payload_text().toStdString();
            EXPECT_GT(m.payload_text().size(), e.text.size());
        } else {
            EXPECT_EQ(m.payload_text(), e.text);
        }
        if (e.kind == "status") {
            ASSERT_TRUE(m.progress.has_value());
            EXPECT_NEAR(*m.progress, *e.number, 1e-9);
        } else {
            EXPECT_FALSE(m.progress.has_value());
        }
    }
    const WorkerMessage& last = got.back();
    EXPECT_EQ(last.kind, "done");
    EXPECT_EQ(last.which, which);
    ASSERT_TRUE(std::holds_alternative<DonePayload>(last.payload));
    const auto& d = std::get<DonePayload>(last.payload);
    EXPECT_EQ(d.open, done.open);
    EXPECT_EQ(d.dir, done.dir);
    EXPECT_EQ(d.stopped, done.stopped);
}

}  // namespace lx::test
