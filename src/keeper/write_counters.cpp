/*
 * Writes a device value and confirms it by reading it back, retrying once and counting each
 * outcome in the shared counters.
 */
#include "keeper/write_counters.h"

bool verifiedWrite(WriteCounters& counters, const QString& what, const std::function<bool()>& write,
    const std::function<bool()>& matches)
{
    if (!write()) {
        ++counters.failed;
        counters.note(what + QStringLiteral(" refused by the device"));
        return false;
    }
    if (matches()) {
        ++counters.verified;
        counters.note(what + QStringLiteral(" verified"));
        return true;
    }
    // Counts as retried only when both the second write and its comparison succeed; anything else
    // counts as failed.
    if (write() && matches()) {
        ++counters.retried;
        counters.note(what + QStringLiteral(" read back different; verified after one retry"));
        return true;
    }
    ++counters.failed;
    counters.note(what + QStringLiteral(" read back different after a retry; failed"));
    return false;
}
