#pragma once
// The plain W(s) handed to the modelling mode. KTCOEF's two plain arrays hold
// it in an order that depends on the road it came by; only this type knows
// which, so that no caller can pass them the wrong way round.
#include <optional>

#include "model/ktform.hpp"
#include "model/state.hpp"

namespace dplane {

// The K and T a function was computed at.
struct KtPoint {
    Real K = 0, T = 0;
};

class PlainSystem {
  public:
    // From the title screen: the coefficients typed or read there, the
    // denominator in P1 and the numerator in P2.
    static PlainSystem from_title(int32_t n, int32_t m);

    // At (K, T) of the plane: the plain form of c's K,T form, computed here,
    // the numerator into P1 and the denominator into P2.
    static PlainSystem at_point(KTCOEF_t& c, int32_t n, int32_t m, KtPoint p);

    Coefs& den(KTCOEF_t& c) const { return point_ ? c.P2 : c.P1; }
    Coefs& num(KTCOEF_t& c) const { return point_ ? c.P1 : c.P2; }
    const Coefs& den(const KTCOEF_t& c) const { return point_ ? c.P2 : c.P1; }
    const Coefs& num(const KTCOEF_t& c) const { return point_ ? c.P1 : c.P2; }

    // The orders; the modelling mode gets copies, so that the boundary's
    // K,T form keeps its own.
    int32_t n() const { return n_; }
    int32_t m() const { return m_; }
    ModelFrom from() const { return point_ ? ModelFrom::Dpartition : ModelFrom::Title; }
    // The point of the plane, for a function that came from there.
    std::optional<KtPoint> point() const { return point_; }

  private:
    PlainSystem(int32_t n, int32_t m, std::optional<KtPoint> p) : n_(n), m_(m), point_(p) {}
    int32_t n_, m_;
    std::optional<KtPoint> point_;
};

}  // namespace dplane
