#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace lx {

// One object of an automation server (COM's IDispatch), reached by member name at run time.
// Every operation throws Error on failure, with the server's own message where it gave one;
// a call the server rejected while busy fails once the retries of rejected_call_retry_delay()
// have run out, with busy_server_message().
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // Sets a property: a property put, which servers type strictly and Qt's own property
    // system cannot do for types it does not know.
    virtual void put_property(const QString& name, const QVariant& value) = 0;
    // Calls a method with positional arguments; its result, if any, is dropped.
    virtual void call(const QString& method, const QVariantList& args = {}) = 0;
    // A property or method whose result is an object, e.g. Documents or Documents.Open(...).
    // Never null: a missing object is a failure.
    virtual std::unique_ptr<AutomationObject> object(const QString& member,
                                                     const QVariantList& args = {}) = 0;
    // Whether the object knows a member of this name.
    virtual bool has_member(const QString& name) = 0;
};

// A busy server (Word starting, saving, or showing a dialog) rejects incoming calls, and the
// caller decides whether to try again. `elapsed_ms` is the time since the call was first made.
// Returns the milliseconds to wait before the next try, or -1 to give up.
int rejected_call_retry_delay(quint32 elapsed_ms);

// The time after which rejected_call_retry_delay() gives up.
inline constexpr quint32 kRejectedCallRetryLimitMs = 30'000;

// The error of a call that was still rejected when the retries ran out.
QString busy_server_message(const QString& member);

}  // namespace lx
