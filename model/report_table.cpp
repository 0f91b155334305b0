/*
 * Builds the whole CSV text in one string: a single line builder serves both the header, whose
 * cells are plain strings, and the rows, whose cells are written by the type they hold.
 */
#include "model/report_table.hpp"

#include "model/format.hpp"

namespace dplane {

namespace {

void put_text(std::string& out, const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        // A quote inside the text is written twice: 5" pipe becomes "5"" pipe".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void put_cell(std::string& out, const ReportCell& c) {
    if (const auto* s = std::get_if<std::string>(&c))
        put_text(out, *s);
    else if (const auto* f = std::get_if<float>(&c))
        out += fmt::shortest(*f);
    else
        out += fmt::shortest(std::get<double>(c));
}

}  // namespace

std::string csv_text(const ReportTable& t) {
    std::string out;
    auto line = [&](const auto& cells, auto&& put) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            put(out, cells[i]);
        }
        out += '\n';
    };
    line(t.columns, put_text);
    for (const auto& row : t.rows) line(row, put_cell);
    return out;
}

}  // namespace dplane
