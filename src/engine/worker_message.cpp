/*
 * Builds a worker's messages, each a kind tag with a variant payload, and reads payloads back as
 * text.
 */
#include "engine/worker_message.h"

namespace lx {

WorkerMessage WorkerMessage::log(const QString& line, const QString& which) {
    return {QStringLiteral("log"), line, std::nullopt, which};
}

WorkerMessage WorkerMessage::status(const QString& text, std::optional<double> progress,
                                    const QString& which) {
    return {QStringLiteral("status"), text, progress, which};
}

WorkerMessage WorkerMessage::progress_value(double percent, const QString& which) {
    // The percentage is the payload itself; status() carries its own beside the text.
    return {QStringLiteral("progress"), percent, std::nullopt, which};
}

WorkerMessage WorkerMessage::done(const DonePayload& info, const QString& which) {
    return {QStringLiteral("done"), info, std::nullopt, which};
}

QString WorkerMessage::payload_text() const {
    if (const auto* s = std::get_if<QString>(&payload)) return *s;
    // Six significant digits at most: 33.3333333 gives "33.3333".
    if (const auto* d = std::get_if<double>(&payload)) return QString::number(*d);
    // A DonePayload ends here, as an empty string.
    return {};
}

}  // namespace lx
