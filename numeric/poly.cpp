#include "numeric/poly.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace dplane {

namespace {

constexpr int MAXDEG = 36;

// Newton iteration with deflation; each root found on the deflated polynomial
// is polished on the full one. T is the storage type of the caller's arrays:
// every store into them rounds to T, all arithmetic is in double.
template <class T>
class RootFinder {
  public:
    RootFinder(const T* C, T* WK, int M, T* RE, T* IM)
        : WK_(WK), RE_(RE), IM_(IM), M_(M), d_(M), e_(M), c_(M + 1) {
        // The full polynomial is exchanged with WK while a root is polished;
        // a private copy keeps the caller's C untouched.
        for (int l = 1; l <= M + 1; ++l) cc(l) = C[l - 1];
        for (int l = 1; l <= d_ + 1; ++l) wk(d_ + 2 - l) = cc(l);
    }

    // Returns the error code: 0 or 3.
    int run() {
        while (d_ > 0) {
            double alpha = 0, beta = 0;
            bool pair = false;
            switch (next_root()) {
                case Outcome::none:
                    return 3;
                case Outcome::zero:
                    x_ = 0;
                    --e_;
                    --c_;
                    y_ = 0;
                    --d_;
                    break;
                case Outcome::root:
                    // A tiny constant term can make the iteration stop at
                    // exactly 0, which the relative test would call a pair
                    // and deflate by s^2, losing a root. A lone last degree
                    // cannot hold a pair either: it is kept as one real root
                    // rather than overrun the root arrays.
                    if (std::fabs(y_) < 1.0e-4 * std::fabs(x_) || y_ == 0 || d_ < 2) {
                        y_ = 0;
                        alpha = x_;
                        d_ -= 1;
                    } else {
                        pair = true;
                        alpha = 2 * x_;
                        beta = x_ * x_ + y_ * y_;
                        d_ -= 2;
                    }
                    break;
            }
            deflate(alpha, beta);
            store();
            if (pair) {
                y_ = -y_;
                store();
            }
        }
        return 0;
    }

  private:
    enum class Outcome { root, zero, none };

    T& wk(int i) { return WK_[i - 1]; }
    T& cc(int i) { return C_[static_cast<std::size_t>(i - 1)]; }

    // One root into (x_, y_), polished; or a zero constant term; or none
    // from any of the five starting points. A vanishing derivative moves on
    // to the next point without counting against the five; the points grow
    // tenfold each time, and once they overflow nothing can converge (the
    // first power is NaN), so the search ends there instead of cycling
    // forever when the derivative underflows everywhere.
    Outcome next_root() {
        double x0 = static_cast<double>(0.00500101f);
        double y0 = static_cast<double>(0.01000101f);
        int s = 0;
        for (;;) {
            double x = x0;
            x0 = -10 * y0;
            y0 = -10 * x;
            x_ = x0;
            y_ = y0;
            ++s;
            if (!std::isfinite(x_) || !std::isfinite(y_)) return Outcome::none;
            switch (iterate(s)) {
                case Step::restart:
                    continue;
                case Step::zero:
                    return Outcome::zero;
                case Step::fail:
                    return Outcome::none;
                case Step::done:
                    return Outcome::root;
            }
        }
    }

    enum class Step { done, zero, restart, fail };

    Step iterate(int s) {
        int j = 0;
        for (;;) {
            double p = wk(d_ + 1), q = 0, r = 0, t = 0, u = 1, v = 0;
            // A zero constant term is a zero root of the working polynomial.
            // While polishing, WK holds the full polynomial; its constant is
            // zero only when a deflated constant that merely came out as 0 was
            // taken for a zero root, and it says nothing about the root being
            // polished (taking it would deflate the wrong polynomial).
            if (p == 0 && !polishing_) return Step::zero;
            for (int l = 1; l <= d_; ++l) {
                const double a = wk(d_ - l + 1);
                const float L = static_cast<float>(l);
                const double un = x_ * u - y_ * v;
                const double vn = x_ * v + y_ * u;
                p = p + a * un;
                q = q + a * vn;
                r = r + L * u * a;
                t = t - L * v * a;
                u = un;
                v = vn;
            }
            const double g = r * r + t * t;
            if (g == 0) {
                if (!polishing_) return Step::restart;
                // The derivative vanished on the full polynomial: keep the
                // root as found on the deflated one.
                x_ = xs_;
                y_ = ys_;
                exchange();
                polishing_ = false;
                return Step::done;
            }
            const double dx = (q * t - p * r) / g;
            x_ = x_ + dx;
            const double dy = -(p * t + q * r) / g;
            y_ = y_ + dy;
            if (!(std::fabs(dx) + std::fabs(dy) < 1.0e-5)) {
                ++j;
                if (j < 500) continue;
                if (!polishing_) return s < 5 ? Step::restart : Step::fail;
                // A polish that ran off to infinity or NaN has lost the root;
                // taking it would report NaN roots as a success. Keep the root
                // as found on the deflated polynomial.
                if (!std::isfinite(x_) || !std::isfinite(y_)) {
                    x_ = xs_;
                    y_ = ys_;
                }
            }
            exchange();
            if (polishing_) {
                polishing_ = false;
                return Step::done;
            }
            polishing_ = true;
            xs_ = x_;
            ys_ = y_;
            j = 0;
        }
    }

    // Swaps the working polynomial with the full one (less the zero roots).
    void exchange() {
        for (int l = 1; l <= c_; ++l) std::swap(cc(M_ + 2 - l), wk(l));
        std::swap(d_, e_);
    }

    void deflate(double alpha, double beta) {
        wk(2) = static_cast<T>(wk(2) + alpha * wk(1));
        for (int l = 2; l <= d_; ++l)
            wk(l + 1) = static_cast<T>(wk(l + 1) + alpha * wk(l) - beta * wk(l - 1));
    }

    void store() {
        if (k_ > M_) return;  // unreachable while each root lowers d by its slots
        IM_[k_ - 1] = static_cast<T>(y_);
        RE_[k_ - 1] = static_cast<T>(x_);
        ++k_;
    }

    std::array<T, MAXDEG + 1> C_{};
    T* WK_;
    T* RE_;
    T* IM_;
    int M_;
    int d_;  // degree of the working polynomial in WK
    int e_;  // degree of the polynomial exchanged out while polishing
    int c_;  // coefficients exchanged
    int k_ = 1;
    bool polishing_ = false;
    double x_ = 0, y_ = 0;    // current root
    double xs_ = 0, ys_ = 0;  // root as found before polishing
};

template <class T>
void polrt(const T* C, T* WK, int M, T* RE, T* IM, int& ERR) {
    ERR = 0;
    if (M >= 0 && C[M] == 0) {
        ERR = 4;
        return;
    }
    if (M <= 0) {
        ERR = 1;
        return;
    }
    if (M > MAXDEG) {
        ERR = 2;
        return;
    }
    RootFinder<T> f(C, WK, M, RE, IM);
    ERR = f.run();
}

}  // namespace

void POLRT(const double* C, double* WK, int M, double* RE, double* IM, int& ERR) {
    polrt(C, WK, M, RE, IM, ERR);
}

void POLRTS(const float* C, float* WK, int M, float* RE, float* IM, int& ERR) {
    polrt(C, WK, M, RE, IM, ERR);
}

void PMULT(float* Z, int& NZ, const float* X, int NX, const float* Y, int NY) {
    if (static_cast<long long>(NX) * NY <= 0) {
        NZ = 0;
        return;
    }
    NZ = NX + NY - 1;
    std::fill(Z, Z + std::max(NZ, 0), 0.0f);
    for (int i = 1; i <= NX; ++i)
        for (int j = 1; j <= NY; ++j) Z[i + j - 2] = X[i - 1] * Y[j - 1] + Z[i + j - 2];
}

void PDIFF(float* Z, int& NZ, const float* X, int NX, const float* Y, int NY) {
    const int ND = std::max(NX, NY);
    for (int i = 1; i <= ND; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (i <= NX && i <= NY)
            Z[k] = X[k] - Y[k];
        else if (i <= NX)
            Z[k] = X[k];
        else
            Z[k] = -Y[k];
    }
    NZ = ND;
}

}  // namespace dplane
