#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace lx {

// Payload of a "done" message.
struct DonePayload {
    bool open = false;     // open the output folder now
    QString dir;           // the batch's output folder
    bool stopped = false;  // the batch ended on a stop request
};

// What a worker posts to the GUI thread. kind is "log", "status", "progress" or "done";
// which is the tab tag, "doc" or "img".
struct WorkerMessage {
    using Payload = std::variant<std::monostate, QString, double, DonePayload>;

    QString kind;
    Payload payload;
    std::optional<double> progress;
    QString which;

    static WorkerMessage log(const QString& line, const QString& which);
    static WorkerMessage status(const QString& text, std::optional<double> progress,
                                const QString& which);
    static WorkerMessage progress_value(double percent, const QString& which);
    static WorkerMessage done(const DonePayload& info, const QString& which);

    // The payload as text ("log", "status"); a number is printed, anything else is empty.
    QString payload_text() const;
};

}  // namespace lx
