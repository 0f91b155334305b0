#include "model/plain.hpp"

namespace dplane {

PlainSystem PlainSystem::from_title(int32_t n, int32_t m) {
    return {n, m, std::nullopt};
}

PlainSystem PlainSystem::at_point(KTCOEF_t& c, int32_t n, int32_t m, KtPoint p) {
    plain_form(c, n, m, p.K, p.T, c.P1, c.P2);
    return {n, m, p};
}

}  // namespace dplane
