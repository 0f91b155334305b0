#pragma once
// The input-data file of the K,T form, and the reading of a plain W(s)
// coefficient file for the modelling mode.
#include <string>
#include <vector>

#include "model/records.hpp"
#include "model/state.hpp"

namespace dplane {

// The records of the input-data file, in UTF-8.
std::vector<std::string> ktfile_records(const KTCOEF_t& c, int n, int m);

enum class ReadResult {
    Ok,
    BadLayout,  // missing records, a negative order or a value that is no finite number
    BadOrders,  // orders that break n <> 0, m <= n, n <= 20
};

// Reads orders and coefficients by the file's columns. Elements above the
// orders keep their values. Otherwise nothing is changed, except that on
// BadOrders n and m hold the orders the file gives.
ReadResult read_ktfile(RecordReader& r, KTCOEF_t& c, int& n, int& m);

// Reads a plain W(s) coefficient file: numerator into num, denominator into
// den (indexed by power). Failures change what read_ktfile's do.
ReadResult read_plain_file(RecordReader& r, FArray<Real, 0, 20>& den, FArray<Real, 0, 20>& num,
                           int& n, int& m);

}  // namespace dplane
