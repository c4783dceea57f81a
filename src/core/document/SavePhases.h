#pragma once

#include <QElapsedTimer>
#include <QString>
#include <array>
#include <map>

namespace document::savephases {

/// The parts of a save, in the order it runs them.
enum Phase {
    Prepare, ///< the statements prepared and the document's own rows written
    Ledger,  ///< a new document's ledger rows, from the states before its place
    Locks,   ///< the wait for the products' and stores' rows
    Lines,   ///< the old version removed, the lines written (the stock triggers among them)
    Chain,   ///< the products' later ledger rows chained again
    Commit,  ///< the commit, its page writes among them
    Retry,   ///< attempts that failed on a row in use, and the pauses before the next
    kPhases
};

struct Totals {
    std::array<double, kPhases> ms{};
    int saves = 0;
};

#ifdef TALLYVO_SAVE_PHASES
/// Where one attempt's time went, by its kind code; counted for the process once it ends.
class Lap {
  public:
    explicit Lap(const QString& kind);
    ~Lap();
    Lap(const Lap&) = delete;
    Lap& operator=(const Lap&) = delete;
    /// The time since the last mark went to this phase.
    void mark(Phase phase);
    /// The attempt was kept; without this, its whole time counts as a retry.
    void done() { m_done = true; }

  private:
    QString m_kind;
    QElapsedTimer m_timer;
    qint64 m_last = 0;
    std::array<double, kPhases> m_ms{};
    bool m_done = false;
};
/// Time spent between attempts.
void addRetry(const QString& kind, double ms);
/// The totals so far, by kind code, and clears them.
std::map<QString, Totals> take();
constexpr bool kCounted = true;
#else
// The program's saves count nothing: these compile to nothing.
class Lap {
  public:
    explicit Lap(const QString&) {}
    void mark(Phase) {}
    void done() {}
};
inline void addRetry(const QString&, double) {}
inline std::map<QString, Totals> take()
{
    return {};
}
constexpr bool kCounted = false;
#endif

} // namespace document::savephases
