#pragma once
// A table of a study as a report takes it: named columns and every point the
// study holds, each number in the precision it is kept in, so that its text
// reads back to the very value.
#include <string>
#include <variant>
#include <vector>

namespace dplane {

using ReportCell = std::variant<std::string, float, double>;

struct ReportTable {
    std::vector<std::string> columns;  // UTF-8, in the screen's language
    std::vector<std::vector<ReportCell>> rows;
};

// Comma-separated values, UTF-8, lines ended by LF: the header row, then a
// line a row. Numbers as fmt::shortest gives them; a text with a comma, a
// quote or a line end in double quotes, its quotes doubled.
std::string csv_text(const ReportTable& t);

}  // namespace dplane
