#include "platform/data/ExactSum.h"

#include <cmath>
#include <limits>
#include <utility>

namespace data {

void ExactSum::add(double x)
{
    if (std::isnan(x))
        ++m_nan;
    else if (std::isinf(x))
        ++(x > 0 ? m_posInf : m_negInf);
    else
        addFinite(x);
}

void ExactSum::remove(double x)
{
    if (std::isnan(x))
        --m_nan;
    else if (std::isinf(x))
        --(x > 0 ? m_posInf : m_negInf);
    else
        addFinite(-x);
}

void ExactSum::addFinite(double x)
{
    // Each step splits a sum into its rounded value and the exact error of that rounding.
    size_t kept = 0;
    for (double y : m_partials) {
        if (std::fabs(x) < std::fabs(y))
            std::swap(x, y);
        const double hi = x + y;
        const double lo = y - (hi - x);
        if (lo != 0)
            m_partials[kept++] = lo;
        x = hi;
    }
    m_partials.resize(kept);
    if (x != 0)
        m_partials.push_back(x);
}

double ExactSum::value() const
{
    if (m_nan > 0 || (m_posInf > 0 && m_negInf > 0))
        return std::numeric_limits<double>::quiet_NaN();
    if (m_posInf > 0)
        return std::numeric_limits<double>::infinity();
    if (m_negInf > 0)
        return -std::numeric_limits<double>::infinity();
    size_t n = m_partials.size();
    if (n == 0)
        return 0;
    double hi = m_partials[--n];
    double lo = 0;
    while (n > 0) {
        const double x = hi;
        const double y = m_partials[--n];
        hi = x + y;
        lo = y - (hi - x);
        if (lo != 0)
            break;
    }
    // A rounding that fell exactly half-way is corrected by the sign of what lies below it.
    if (n > 0 && ((lo < 0 && m_partials[n - 1] < 0) || (lo > 0 && m_partials[n - 1] > 0))) {
        const double y = lo * 2;
        const double x = hi + y;
        if (y == x - hi)
            hi = x;
    }
    return hi;
}

} // namespace data
