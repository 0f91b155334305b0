// The plain W(s) coefficient file the modelling mode writes and the
// D-partition's load reads back: any bytes as a file. The same promises as
// the input-data file's, for the two polynomials of the plain form.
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

Column marked(Real from) {
    Column c;
    for (int i = Column::lo; i <= Column::hi; ++i) c(i) = from + static_cast<Real>(i);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    RecordReader r;
    r.open_text(std::string(dplane::fuzz::bytes_of(data, size)));
    const Column den0 = marked(100.5F), num0 = marked(200.5F);
    Column den = den0, num = num0;
    int n = -1, m = -1;
    switch (read_plain_file(r, den, num, n, m)) {
        case ReadResult::Ok:
            require(check_orders(n, m) == Rule::Ok && n >= 1 && n <= 20 && m >= 0 && m <= n);
            require(read_up_to(den, den0, n) && read_up_to(num, num0, m));
            break;
        case ReadResult::BadOrders:
            require(den == den0 && num == num0 && n >= 0 && m >= 0 &&
                    check_orders(n, m) != Rule::Ok);
            break;
        case ReadResult::BadLayout:
            require(den == den0 && num == num0 && n == -1 && m == -1);
            break;
    }
    return 0;
}
