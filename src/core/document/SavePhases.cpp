/*
 * Gathers save timings by kind: each Lap measures into its own members without locking, and its
 * destructor adds them to the shared totals under the mutex.
 */
#include "core/document/SavePhases.h"

#ifdef TALLYVO_SAVE_PHASES

#include <mutex>

namespace document::savephases {

namespace {
std::mutex guard;
std::map<QString, Totals> totals;
} // namespace

Lap::Lap(const QString& kind) : m_kind(kind)
{
    m_timer.start();
}

void Lap::mark(Phase phase)
{
    const qint64 now = m_timer.nsecsElapsed();
    // Marks at 3 ms and 10 ms add 3 and 7; a phase marked twice accumulates.
    m_ms[phase] += double(now - m_last) / 1e6;
    m_last = now;
}

Lap::~Lap()
{
    const std::lock_guard<std::mutex> lock(guard);
    Totals& t = totals[m_kind];
    // Time after the last mark is dropped here.
    if (m_done) {
        for (int p = 0; p < kPhases; ++p)
            t.ms[p] += m_ms[p];
        ++t.saves;
    } else {
        t.ms[Retry] += double(m_timer.nsecsElapsed()) / 1e6;
    }
}

void addRetry(const QString& kind, double ms)
{
    const std::lock_guard<std::mutex> lock(guard);
    totals[kind].ms[Retry] += ms;
}

std::map<QString, Totals> take()
{
    const std::lock_guard<std::mutex> lock(guard);
    return std::exchange(totals, {});
}

} // namespace document::savephases

#endif
