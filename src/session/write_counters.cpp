/*
 * Runs one write with read-back checking and keeps the shared counters and the log in step with
 * each outcome. Same on the first try counts as verified, and Same after the single retry counts
 * as retried. Unreadable at either read counts as unverified but succeeds, while refusals or a
 * second Different count as failed.
 */
#include "session/write_counters.h"

namespace {

bool unverifiedWrite(WriteCounters& counters, const QString& what)
{
    // The write is reported as done: unverified means success, not failure.
    ++counters.unverified;
    counters.note(what + QStringLiteral(" written, not verified (the device library cannot read it back)"));
    return true;
}

} // namespace

bool verifiedWrite(WriteCounters& counters, const QString& what, const std::function<bool()>& write,
    const std::function<ReadBack()>& readBack)
{
    if (!write()) {
        ++counters.failed;
        counters.note(what + QStringLiteral(" refused by the device"));
        return false;
    }
    switch (readBack()) {
    case ReadBack::Same:
        ++counters.verified;
        counters.note(what + QStringLiteral(" verified"));
        return true;
    case ReadBack::Unreadable:
        return unverifiedWrite(counters, what);
    case ReadBack::Different:
        break;
    }
    // The retry runs the whole write again, not just the read.
    if (!write()) {
        ++counters.failed;
        counters.note(what + QStringLiteral(" read back different, then refused by the device"));
        return false;
    }
    switch (readBack()) {
    case ReadBack::Same:
        ++counters.retried;
        counters.note(what + QStringLiteral(" read back different; verified after one retry"));
        return true;
    case ReadBack::Unreadable:
        return unverifiedWrite(counters, what);
    case ReadBack::Different:
        break;
    }
    ++counters.failed;
    counters.note(what + QStringLiteral(" read back different after a retry; failed"));
    return false;
}
