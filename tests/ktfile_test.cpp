/*
 * Checks the text layout of the K,T coefficient file and of the plain W(s) file, and what the
 * readers do with input that does not fit. ktfile_records turns coefficients and orders into UTF-8
 * records, a test may alter some of them, and the saved file goes through a RecordReader to
 * read_ktfile or read_plain_file. Three results are told apart: Ok stores orders and coefficients,
 * BadLayout changes nothing, BadOrders stores the orders alone. Record indexes depend on m: the
 * denominator's order stands in record m + 11, counted from 0, with its terms after it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dpart/ktfile.hpp"
#include "model/cp866.hpp"
#include "model/format.hpp"

using namespace dplane;
namespace fs = std::filesystem;

class KtFile : public ::testing::Test {
  protected:
    // The process id keeps test processes running side by side out of each other's files. Within
    // one process the tests run in turn, so they can reuse names such as kt.dat.
    fs::path dir = fs::temp_directory_path() / ("dplane_ktfile_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const char* name) { return (dir / name).string(); }
    // CP866 has one byte per character, so byte and character columns agree in files written here.
    // Binary mode writes the CR LF pair as it stands on every platform.
    void put(const char* name, const std::vector<std::string>& utf8_lines) {
        std::ofstream o(dir / name, std::ios::binary);
        for (const auto& l : utf8_lines) o << utf8_to_cp866(l) << "\r\n";
    }
};

// Values that strain a 14-column field: repeating fractions, 1e-7, nine-digit numbers, negatives,
// and zeros between 3e12. Coefficients above n and m are left as KTCOEF_t constructs them.
static KTCOEF_t sample(int n, int m) {
    KTCOEF_t c;
    for (int i = 0; i <= m; ++i) {
        const auto x = static_cast<float>(i);
        c.B(i) = 1.0f / (x + 3);
        c.C(i) = -2.5f * x;
        c.A(i) = 1e-7f * (x + 1);
    }
    for (int i = 0; i <= n; ++i) {
        const auto x = static_cast<float>(i);
        c.D(i) = 123456.789f + x;
        c.E(i) = i % 2 ? 0.0f : 3.0e12f;
        c.F(i) = -0.333333333f * x;
    }
    return c;
}

TEST_F(KtFile, RecordsStandInTheirColumns) {
    KTCOEF_t c = sample(12, 2);
    auto r = ktfile_records(c, 12, 2);
    // Eight records up to the numerator's order, m + 1 = 3 terms, three records up to the
    // denominator's order, n + 1 = 13 terms.
    ASSERT_EQ(r.size(), 8u + 3 + 3 + 13);
    EXPECT_EQ(r[0], std::string(41, ' ') + "m");
    EXPECT_EQ(r[7].substr(29), "Порядок числителя m= 2");
    EXPECT_EQ(r[8].substr(0, 7), "    B0=");
    EXPECT_EQ(r[8].substr(21, 11), "         C0");  // 9X after the value
    EXPECT_EQ(r[11], "");
    EXPECT_EQ(r[13].substr(29), "Порядок знаменателя n=12");
    // Two-digit layout for j >= 10: values at 9-22, 35-48, 61-74.
    const std::string& j10 = r[14 + 10];
    // The second digit takes one of the blanks between fields, so E and F start at offsets 30 and
    // 56 with either index width; only the values move one column right.
    EXPECT_EQ(j10.substr(0, 8), "    D10=");
    EXPECT_EQ(j10.substr(30, 4), "E10=");
    EXPECT_EQ(j10.substr(56, 4), "F10=");
}

TEST_F(KtFile, SaveThenLoadGivesTheOrdersAndTheValuesToEightDigits) {
    // The smallest orders, m = n, both at the array limit of 20, and a two-digit n with a
    // one-digit m.
    for (auto [n, m] : {std::pair{1, 0}, {3, 3}, {20, 20}, {12, 5}}) {
        KTCOEF_t c = sample(n, m);
        RecordWriter w;
        ASSERT_TRUE(w.open(path("kt.dat")));
        for (const auto& rec : ktfile_records(c, n, m)) w.write(rec);
        ASSERT_TRUE(w.flush());
        w.close();

        KTCOEF_t back;
        back.B(20) = 77;  // above the orders: must stay
        // Neither -1 is a valid order, so a reader that reports Ok without storing the orders is
        // caught.
        int n2 = -1, m2 = -1;
        RecordReader rd;
        ASSERT_TRUE(rd.open(path("kt.dat")));
        ASSERT_EQ(read_ktfile(rd, back, n2, m2), ReadResult::Ok);
        EXPECT_EQ(n2, n);
        EXPECT_EQ(m2, m);
        for (int i = 0; i <= m; ++i) {
            // Eight significant digits do not always give back the same float (that takes nine),
            // hence a comparison that allows 4 units in the last place.
            EXPECT_FLOAT_EQ(back.B(i), c.B(i));
            EXPECT_FLOAT_EQ(back.C(i), c.C(i));
            EXPECT_FLOAT_EQ(back.A(i), c.A(i));
        }
        for (int i = 0; i <= n; ++i) {
            EXPECT_FLOAT_EQ(back.D(i), c.D(i));
            EXPECT_FLOAT_EQ(back.E(i), c.E(i));
            EXPECT_FLOAT_EQ(back.F(i), c.F(i));
        }
        // With m = 20 the marked element lies within the orders and is rightly overwritten.
        if (m < 20) {
            EXPECT_EQ(back.B(20), 77.0f);
        }
    }
}

TEST_F(KtFile, FilesThatDoNotFitChangeNothing) {
    KTCOEF_t good = sample(2, 1);
    auto recs = ktfile_records(good, 2, 1);
    // Replaces one record in a copy, so that each case differs from a good file in a single place.
    auto with = [&](int k, const std::string& rec) {
        auto r = recs;
        r[k] = rec;
        return r;
    };
    // With m = 1 the denominator's order is in record 12. Keeping records 0 to 11 ends the file
    // after a complete numerator, which the reader must still not store.
    auto cut = std::vector<std::string>(recs.begin(), recs.begin() + 12);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", {}},
        {"ends early", cut},
        {"m too large", with(7, std::string(29, ' ') + "Порядок числителя m=99")},
        {"m negative", with(7, std::string(29, ' ') + "Порядок числителя m=-1")},
        {"m no number", with(7, std::string(29, ' ') + "Порядок числителя m=xy")},
        {"bad value", with(8, "    B0=  nonsense     ")},
    };
    for (const auto& c : cases) {
        put("bad.dat", c.lines);
        KTCOEF_t k = sample(3, 3);
        KTCOEF_t before = k;
        int n = 3, m = 3;
        RecordReader rd;
        ASSERT_TRUE(rd.open(path("bad.dat")));
        // m = 99 is a layout error here because the file does not hold the 100 terms it announces;
        // an excessive m whose terms are all present gives BadOrders in the next test.
        EXPECT_EQ(read_ktfile(rd, k, n, m), ReadResult::BadLayout) << c.what;
        EXPECT_EQ(n, 3) << c.what;
        EXPECT_EQ(m, 3) << c.what;
        EXPECT_TRUE(k.B == before.B && k.D == before.D) << c.what;
    }
}

// Orders that no entry would accept: reported with the orders read, and the
// data stay as they were, even when the numerator is too long for the arrays.
TEST_F(KtFile, OrdersBreakingTheRulesAreReported) {
    // Builds a well-formed file for n and m, then makes it announce n_said and m_said instead.
    auto file = [](int n, int m, int n_said, int m_said) {
        auto r = ktfile_records(sample(n, m), n, m);
        r[7] = std::string(29, ' ') + "Порядок числителя m=" + fmt::I(m_said, 2);
        const std::string term = r[8];
        // The numerator's terms fill records 8 to 8 + m, so the copies go in right behind them.
        // For m = 20 announced as 25, five copies make up the 26 terms, and the reader finds the
        // denominator's order where it expects it.
        r.insert(r.begin() + 9 + m, static_cast<std::size_t>(std::max(0, m_said - m)), term);
        // The insertion has moved this record, so its index follows the announced m: 25 + 11 = 36
        // in the third case.
        r[static_cast<std::size_t>(m_said) + 11] =
            std::string(29, ' ') + "Порядок знаменателя n=" + fmt::I(n_said, 2);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int n, m;
    } cases[] = {
        {"n = 0", file(1, 0, 0, 0), 0, 0},
        {"m > n", file(3, 3, 2, 3), 2, 3},
        {"m beyond the arrays", file(20, 20, 20, 25), 20, 25},
        {"n > 20", file(20, 5, 25, 5), 25, 5},
    };
    for (const auto& c : cases) {
        put("orders.dat", c.lines);
        KTCOEF_t k = sample(3, 3);
        const KTCOEF_t before = k;
        int n = 3, m = 3;
        RecordReader rd;
        ASSERT_TRUE(rd.open(path("orders.dat")));
        // The last case announces n = 25 but holds only 21 denominator terms. BadOrders is still
        // expected, so the orders must be judged before missing terms can count as a bad layout.
        EXPECT_EQ(read_ktfile(rd, k, n, m), ReadResult::BadOrders) << c.what;
        EXPECT_EQ(n, c.n) << c.what;
        EXPECT_EQ(m, c.m) << c.what;
        EXPECT_TRUE(k.B == before.B && k.A == before.A && k.D == before.D && k.F == before.F)
            << c.what;
    }
}

TEST_F(KtFile, LoadIgnoresLettersAndTrailingBlanks) {
    KTCOEF_t c = sample(1, 0);
    auto recs = ktfile_records(c, 1, 0);
    // Shortened records must read as if padded with blanks to their full width.
    for (auto& r : recs) {
        while (!r.empty() && r.back() == ' ') r.pop_back();
    }
    recs[8][4] = 'X';  // the letter is not read
    put("trim.dat", recs);
    KTCOEF_t back;
    int n = 0, m = 0;
    RecordReader rd;
    ASSERT_TRUE(rd.open(path("trim.dat")));
    ASSERT_EQ(read_ktfile(rd, back, n, m), ReadResult::Ok);
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(back.B(0), c.B(0));
    EXPECT_FLOAT_EQ(back.F(1), c.F(1));
}

// A file typed in a UTF-8 editor: its labels are two bytes a letter, yet the
// numbers are read from the columns a character stands in.
TEST_F(KtFile, FileTypedInUtf8IsReadByCharacterColumns) {
    KTCOEF_t c = sample(12, 3);
    {
        std::ofstream o(dir / "utf8.dat", std::ios::binary);
        // Written without conversion and with a bare LF. The 16 Cyrillic letters before "m=" take
        // two bytes each, so the number that starts at character 50 starts at byte 66.
        for (const auto& l : ktfile_records(c, 12, 3)) o << l << "\n";
    }
    KTCOEF_t back;
    int n = 0, m = 0;
    RecordReader rd;
    ASSERT_TRUE(rd.open(path("utf8.dat")));
    ASSERT_EQ(read_ktfile(rd, back, n, m), ReadResult::Ok);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(m, 3);
    EXPECT_FLOAT_EQ(back.B(3), c.B(3));
    EXPECT_FLOAT_EQ(back.F(12), c.F(12));
}

// A plain W(s) file: W = (2s + 1) / (s^2 + 3s + 0.5), as the modelling save writes it.
static std::vector<std::string> plain_records() {
    // Ten records precede the orders, which makes the order record number 10 and the first terms
    // number 11.
    std::vector<std::string> lines(10, "");
    lines.push_back(std::string(13, ' ') + "Поp. числителя m= 1" + std::string(13, ' ') +
                    "Поp. знаменателя n= 2");
    // Each value takes 14 columns, b from column 19 and a from column 51. Index 0 belongs to the
    // highest power, so b0 = 2 is the factor of s.
    auto both = [](int i, float b, float a) {
        return std::string(15, ' ') + "b" + fmt::I(i, 1) + "=" + fmt::G(b, 14, 8) +
               std::string(15, ' ') + "a" + fmt::I(i, 1) + "=" + fmt::G(a, 14, 8);
    };
    lines.push_back(both(0, 2, 1));
    lines.push_back(both(1, 1, 3));
    // The numerator has run out by now; 47 blanks keep a2 in the denominator's columns.
    lines.push_back(std::string(47, ' ') + "a2=" + fmt::G(0.5, 14, 8));
    return lines;
}

TEST_F(KtFile, PlainFileIsReadByItsColumns) {
    std::vector<std::string> lines = plain_records();
    put("plain.dat", lines);
    FArray<Real, 0, 20> den, num;
    int n = 0, m = 0;
    RecordReader rd;
    ASSERT_TRUE(rd.open(path("plain.dat")));
    ASSERT_EQ(read_plain_file(rd, den, num, n, m), ReadResult::Ok);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(m, 1);
    // File index i becomes power m - i or n - i: b0 lands in num(1) and a2 in den(0).
    EXPECT_EQ(num(1), 2.0f);
    EXPECT_EQ(num(0), 1.0f);
    EXPECT_EQ(den(2), 1.0f);
    EXPECT_EQ(den(1), 3.0f);
    EXPECT_EQ(den(0), 0.5f);

    // Now m = 3 exceeds n = 2. The orders are reported, while the arrays keep what the first read
    // stored.
    lines[10] = std::string(13, ' ') + "Поp. числителя m= 3" + std::string(13, ' ') +
                "Поp. знаменателя n= 2";
    put("plain.dat", lines);
    RecordReader rd2;
    ASSERT_TRUE(rd2.open(path("plain.dat")));
    EXPECT_EQ(read_plain_file(rd2, den, num, n, m), ReadResult::BadOrders);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(num(1), 2.0f);  // unchanged
}

// Numbers the format reads but no coefficient may be: NaN, the infinities
// and finite values beyond a real. Either file is refused as one that does
// not fit, wherever such a number stands, and nothing it holds is taken; the
// same fields with a finite number read, so it is the number that is refused.
TEST_F(KtFile, NonFiniteNumbersAreRefused) {
    // Mixed case, signs, NaN with a payload, and an exponent without its letter are all forms the
    // reader must recognise. -3.5E+38 lies just past the largest float, about 3.4E+38.
    const char* const numbers[] = {"NaN",  "nan",      "nAn(7)", "Inf",      "-Infinity",
                                   "+inf", "INFINITY", "1.0E39", "-3.5E+38", "1.+39"};
    const char* const finite = "-2.5E+3";
    // The 14 columns of a field, from 1-based column col of record rec, and
    // the coefficient it holds.
    struct KtPlace {
        const char* what;
        std::size_t rec, col;
        FArray<Real, 0, 20> KTCOEF_t::*array;
        int power;
    };
    struct PlainPlace {
        const char* what;
        std::size_t rec, col;
        bool den;
        int power;
    };
    // Exactly 14 characters replace 14, so the fields behind keep their columns. Byte offsets
    // serve because the term records are plain ASCII.
    auto with = [](std::vector<std::string> recs, const auto& p, const char* number) {
        recs[p.rec].replace(p.col - 1, 14, fmt::A(number, 14));
        return recs;
    };

    // K,T file of sample(2, 1): the file's B0 is the top power of the numerator.
    const auto kt = ktfile_records(sample(2, 1), 2, 1);
    // Together the places cover the three fields of a record and both polynomials. F2 is the last
    // value in the file, so all the others have been read before it is refused.
    const KtPlace kt_places[] = {{"B0", 8, 8, &KTCOEF_t::B, 1},
                                 {"E0", 13, 34, &KTCOEF_t::E, 2},
                                 {"F2", 15, 60, &KTCOEF_t::F, 0}};
    const auto plain = plain_records();
    const PlainPlace plain_places[] = {
        {"b0", 11, 19, false, 1}, {"a0", 11, 51, true, 2}, {"a2", 13, 51, true, 0}};

    for (const KtPlace& p : kt_places) {
        for (const char* number : numbers) {
            put("kt.dat", with(kt, p, number));
            KTCOEF_t k = sample(3, 3);
            const KTCOEF_t before = k;
            int n = 3, m = 3;
            RecordReader rd;
            ASSERT_TRUE(rd.open(path("kt.dat")));
            EXPECT_EQ(read_ktfile(rd, k, n, m), ReadResult::BadLayout) << number << " " << p.what;
            EXPECT_TRUE(n == 3 && m == 3) << number << " " << p.what;
            EXPECT_TRUE(k.B == before.B && k.C == before.C && k.A == before.A && k.D == before.D &&
                        k.E == before.E && k.F == before.F)
                << number << " " << p.what;
        }
        put("kt.dat", with(kt, p, finite));
        KTCOEF_t k;
        int n = 0, m = 0;
        RecordReader rd;
        ASSERT_TRUE(rd.open(path("kt.dat")));
        EXPECT_EQ(read_ktfile(rd, k, n, m), ReadResult::Ok) << p.what;
        // -2500 is exact in a float, so plain equality also shows that the value went to the right
        // array and power.
        EXPECT_EQ((k.*p.array)(p.power), -2500.0f) << p.what;
    }
    for (const PlainPlace& p : plain_places) {
        for (const char* number : numbers) {
            put("plain.dat", with(plain, p, number));
            FArray<Real, 0, 20> den, num;
            // 7 and 8 differ from the 0.5 and 1 the file has for these powers, so a partial store
            // would show.
            den(0) = 7;
            num(0) = 8;
            const auto den_before = den, num_before = num;
            int n = 4, m = 3;
            RecordReader rd;
            ASSERT_TRUE(rd.open(path("plain.dat")));
            EXPECT_EQ(read_plain_file(rd, den, num, n, m), ReadResult::BadLayout)
                << number << " " << p.what;
            EXPECT_TRUE(n == 4 && m == 3) << number << " " << p.what;
            EXPECT_TRUE(den == den_before && num == num_before) << number << " " << p.what;
        }
        put("plain.dat", with(plain, p, finite));
        FArray<Real, 0, 20> den, num;
        int n = 0, m = 0;
        RecordReader rd;
        ASSERT_TRUE(rd.open(path("plain.dat")));
        EXPECT_EQ(read_plain_file(rd, den, num, n, m), ReadResult::Ok) << p.what;
        EXPECT_EQ((p.den ? den : num)(p.power), -2500.0f) << p.what;
    }
}
