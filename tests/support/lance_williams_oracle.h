#pragma once
// The eight Lance-Williams recurrences written out plainly, in double, as the brute-force
// transcriptions in the tests compute them: an independent check of the agglomerations, which
// keep their own single-precision forms.
#include <cmath>

#include <gtest/gtest.h>

#include "core/app/option_settings.h"

namespace tamix::oracle {

// D(k, p+q) from D(k,p) = kp, D(k,q) = kq and D(p,q) = pq for clusters of nk, np and nq objects.
inline double recurrence(Strategy method, bool similarity, double alpha, double kp, double kq, double pq, int nk,
                         int np, int nq) {
    const double k = nk, p = np, q = nq;
    switch (method) {
    case Strategy::Single:
        return similarity ? std::fmax(kp, kq) : std::fmin(kp, kq);
    case Strategy::Complete:
        return similarity ? std::fmin(kp, kq) : std::fmax(kp, kq);
    case Strategy::Average:
        return (p * kp + q * kq) / (p + q);
    case Strategy::WeightedAverage:
        return (kp + kq) * 0.5;
    case Strategy::Centroid:
        return (p * kp + q * kq) / (p + q) - (p * q / ((p + q) * (p + q))) * pq;
    case Strategy::Median:
        return (kp + kq) * 0.5 - 0.25 * pq;
    case Strategy::Ward:
        return ((k + p) * kp + (k + q) * kq - k * pq) / (k + p + q);
    case Strategy::Flexible:
        return alpha * (kp + kq) + (1.0 - 2.0 * alpha) * pq;
    }
    ADD_FAILURE() << "no strategy " << static_cast<int>(method);
    return 0.0;
}

}  // namespace tamix::oracle
