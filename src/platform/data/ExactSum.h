#pragma once

#include <vector>

namespace data {

/// A running sum of doubles kept exactly: its value is the true sum of what was added, rounded
/// once, so it is the same whatever order the values came in and whatever was taken out again.
class ExactSum {
  public:
    void add(double x);
    /// Takes out a value added before.
    void remove(double x);
    /// The sum rounded to the nearest double (ties to even).
    double value() const;

  private:
    void addFinite(double x);

    std::vector<double> m_partials; ///< non-overlapping, increasing magnitude; their sum is exact
    int m_nan = 0;
    int m_posInf = 0;
    int m_negInf = 0;
};

} // namespace data
