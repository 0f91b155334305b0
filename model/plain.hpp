#pragma once
// The plain W(s) handed to the modelling mode. KTCOEF's two plain arrays hold
// it in an order that depends on the road it came by; only this type knows
// which, so that no caller can pass them the wrong way round.
#include <optional>

#include "model/ktform.hpp"

namespace dplane {

struct KtPoint {
    Real K = 0, T = 0;
};

class PlainSystem {
  public:
    // From the title screen: as typed or read there, the denominator in P1.
    static PlainSystem from_title(int32_t n, int32_t m) { return {n, m, std::nullopt}; }
    // At (K, T) of the plane: the plain form computed, the denominator in P2.
    static PlainSystem at_point(KTCOEF_t& c, int32_t n, int32_t m, KtPoint p) {
        plain_form(c, n, m, p.K, p.T, c.P1, c.P2);
        return {n, m, p};
    }

    Coefs& den(KTCOEF_t& c) const { return point_ ? c.P2 : c.P1; }
    Coefs& num(KTCOEF_t& c) const { return point_ ? c.P1 : c.P2; }
    int32_t n() const { return n_; }
    int32_t m() const { return m_; }
    ModelFrom from() const { return point_ ? ModelFrom::Dpartition : ModelFrom::Title; }
    std::optional<KtPoint> point() const { return point_; }

  private:
    PlainSystem(int32_t n, int32_t m, std::optional<KtPoint> p) : n_(n), m_(m), point_(p) {}
    int32_t n_, m_;
    std::optional<KtPoint> point_;
};

}  // namespace dplane
