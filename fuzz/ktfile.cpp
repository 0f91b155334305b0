// The input-data file of the K,T form: any bytes as a file. A file that fits
// gives orders within the rules and finite coefficients up to them and
// leaves the rest; one that does not fit changes nothing but, for orders that
// break the rules, the orders.
#include <cmath>
#include <string>

#include "dpart/ktfile.hpp"
#include "fuzz/check.hpp"
#include "fuzz/coef_check.hpp"
#include "model/ktform.hpp"

using namespace dplane;
using dplane::fuzz::require;

namespace {

using dplane::fuzz::Column;
using dplane::fuzz::read_up_to;

// Distinct finite values, so that any element written shows.
KTCOEF_t marked() {
    KTCOEF_t c;
    Column* cols[] = {&c.B, &c.C, &c.A, &c.D, &c.E, &c.F, &c.P1, &c.P2};
    Real x = 0.5F;
    for (Column* col : cols)
        for (int i = Column::lo; i <= Column::hi; ++i) (*col)(i) = (x += 1.0F);
    return c;
}

bool same(const KTCOEF_t& a, const KTCOEF_t& b) {
    return a.B == b.B && a.C == b.C && a.A == b.A && a.D == b.D && a.E == b.E && a.F == b.F &&
           a.P1 == b.P1 && a.P2 == b.P2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    RecordReader r;
    r.open_text(std::string(dplane::fuzz::bytes_of(data, size)));
    const KTCOEF_t before = marked();
    KTCOEF_t c = before;
    int n = -1, m = -1;
    switch (read_ktfile(r, c, n, m)) {
        case ReadResult::Ok:
            require(check_orders(n, m) == Rule::Ok && n >= 1 && n <= 20 && m >= 0 && m <= n);
            require(read_up_to(c.B, before.B, m) && read_up_to(c.C, before.C, m) &&
                    read_up_to(c.A, before.A, m));
            require(read_up_to(c.D, before.D, n) && read_up_to(c.E, before.E, n) &&
                    read_up_to(c.F, before.F, n));
            require(c.P1 == before.P1 && c.P2 == before.P2);
            break;
        case ReadResult::BadOrders:
            require(same(c, before) && n >= 0 && m >= 0 && check_orders(n, m) != Rule::Ok);
            break;
        case ReadResult::BadLayout:
            require(same(c, before) && n == -1 && m == -1);
            break;
    }
    return 0;
}
