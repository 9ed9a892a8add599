#include "formats/office/automation_object.h"

namespace lx {

namespace {
// Word's busy spells are short (a save, start-up); a dialog waiting for a click never ends,
// so the waiting is bounded.
constexpr int kRetryIntervalMs = 250;
}  // namespace

int rejected_call_retry_delay(quint32 elapsed_ms) {
    return elapsed_ms < kRejectedCallRetryLimitMs ? kRetryIntervalMs : -1;
}

QString busy_server_message(const QString& member) {
    return QStringLiteral("Microsoft Word 正忙，%1 秒内一直拒绝调用 %2")
        .arg(kRejectedCallRetryLimitMs / 1000)
        .arg(member);
}

}  // namespace lx
