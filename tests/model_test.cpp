/*
 * Checks the conversion between code page 866 and UTF-8, the reading and writing of record files,
 * the cutting of fixed-column fields, the start values, and the functions on coefficients that
 * depend on K and T. The record tests work on real files in a folder that their fixture creates
 * before each test and removes after it. Several of the coefficient tests take one small system
 * from example(), change a few entries and check how the result or the verdict moves.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/cp866.hpp"
#include "model/ktform.hpp"
#include "model/records.hpp"
#include "model/state.hpp"

using namespace dplane;

// The trip starts from the byte because the opposite one cannot hold for every character: the
// table in the next test gives two of them the code 0xFD.
TEST(Cp866, EveryCodeRoundTrips) {
    for (int c = 0; c < 256; ++c) {
        std::string one(1, static_cast<char>(c));
        EXPECT_EQ(utf8_to_cp866(cp866_to_utf8(one)), one) << c;
    }
}

TEST(Cp866, KnownCharacters) {
    struct Case {
        const char* utf8;
        // The pairs sit at the ends of runs: the small letters break off at 0xAF and go on at
        // 0xE0, so a single offset for the whole alphabet would fail here.
        uint8_t code;
    } cases[] = {{"А", 0x80}, {"Я", 0x9F}, {"а", 0xA0}, {"п", 0xAF}, {"р", 0xE0}, {"я", 0xEF},
                 {"░", 0xB0}, {"│", 0xB3}, {"┌", 0xDA}, {"═", 0xCD}, {"╖", 0xB7}, {"╘", 0xD4},
                 {"╝", 0xBC}, {"²", 0xFD}, {"¤", 0xFD}, {"Ё", 0xF0}, {"ё", 0xF1}, {"№", 0xFC}};
    for (const auto& c : cases) {
        std::string s = utf8_to_cp866(c.utf8);
        // Stops the test on a wrong length, since the next line reads s[0].
        ASSERT_EQ(s.size(), 1u) << c.utf8;
        EXPECT_EQ(static_cast<uint8_t>(s[0]), c.code) << c.utf8;
    }
}

TEST(Cp866, UnknownAndMalformedBecomeQuestionMarks) {
    EXPECT_EQ(utf8_to_cp866("€"), "?");
    EXPECT_EQ(utf8_to_cp866("a\xC3"), "a?");  // cut sequence
    // The literal is split because a hex escape takes every hex digit after it, and "b" would be
    // read as part of the number.
    EXPECT_EQ(utf8_to_cp866("\xFF"
                            "b"),
              "?b");  // not a lead byte
    // Characters are counted, not bytes: 3 + 1 + 5 = 9, though a Cyrillic letter takes two bytes
    // in UTF-8.
    EXPECT_EQ(utf8_length("Пpи таких"), 9);
}

class RecordFiles : public ::testing::Test {
  protected:
    // The process id keeps test programs running at the same time out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dplane_records_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string slurp(const std::filesystem::path& p) {
        // Binary mode leaves CR LF as it stands, so line endings can be compared byte for byte.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(RecordFiles, WriterUsesCodePageAndCrLfAndIsCompleteAfterFlush) {
    RecordWriter w;
    ASSERT_TRUE(w.open((dir / "out.txt").string()));
    w.write("Числитель");
    w.write("");
    // The file must be read before close(), otherwise the test could not tell a working flush from
    // the writing done on closing.
    ASSERT_TRUE(w.flush());
    // Flushed data is on disk while the file stays open.
    EXPECT_EQ(slurp(dir / "out.txt"), utf8_to_cp866("Числитель") + "\r\n\r\n");
    w.close();
}

TEST_F(RecordFiles, WriterReportsWhatCannotBeOpened) {
    RecordWriter w;
    // The parent folders do not exist, and open is expected to fail, not to create them.
    EXPECT_FALSE(w.open((dir / "no" / "such" / "x.txt").string()));
    EXPECT_FALSE(w.open(dir.string()));  // a folder
    EXPECT_FALSE(w.flush());
    w.write("ignored");  // no crash without a file
}

TEST_F(RecordFiles, ReaderTakesEveryLineEnding) {
    {
        // The inner block closes the stream, which puts the bytes on disk before the reader opens
        // the file.
        std::ofstream o(dir / "in.txt", std::ios::binary);
        o << "one\r\ntwo\n\r\nlast";  // CR LF, LF, empty record, no final end
    }
    RecordReader r;
    ASSERT_TRUE(r.open((dir / "in.txt").string()));
    std::string rec;
    std::vector<std::string> got;
    while (r.read(rec)) got.push_back(rec);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "last"}));
    EXPECT_FALSE(r.open((dir / "missing.txt").string()));
}

// The bytes of a file held in memory give the records the file gives.
TEST_F(RecordFiles, ReaderOfBytesInMemoryReadsAsTheFile) {
    // Takes the reader by reference and reads it to its end, so a reader must be opened again
    // before the next call.
    auto records = [](RecordReader& r) {
        std::vector<std::string> got;
        std::string rec;
        while (r.read(rec)) got.push_back(rec);
        return got;
    };
    // The last case gives its length, 14, because a string built from the bare literal would end
    // at the nul after three characters.
    const std::string cases[] = {"one\r\ntwo\n\r\nlast",
                                 "",
                                 "\n",
                                 "\r",
                                 "a\r",
                                 "\r\n\r\n",
                                 "x\ny\n",
                                 "\r\r\n",
                                 std::string("nul\0inside\nend", 14)};
    for (const std::string& bytes : cases) {
        {
            std::ofstream o(dir / "in.txt", std::ios::binary);
            o << bytes;
        }
        RecordReader file, memory;
        ASSERT_TRUE(file.open((dir / "in.txt").string()));
        // The file reader supplies the expected records, so this test shows that both sources
        // agree, not that either splits correctly; the test before it has literal expectations.
        const std::vector<std::string> want = records(file);
        memory.open_text(bytes);
        EXPECT_TRUE(memory.is_open());
        EXPECT_EQ(records(memory), want) << testing::PrintToString(bytes);
        // a file opened in place of other bytes is read from its start
        memory.open_text("stale\r\n");
        // The record "stale" is still unread here and would come first if open() kept the earlier
        // text.
        ASSERT_TRUE(memory.open((dir / "in.txt").string()));
        EXPECT_EQ(records(memory), want) << testing::PrintToString(bytes);
        memory.close();
        EXPECT_FALSE(memory.is_open());
    }
}

TEST(Records, FieldPadsShortRecords) {
    // Columns count from 1 and the result has exactly the asked width: columns 2 to 4 of "abcdef"
    // are "bcd". Columns outside the record are blanks, on the left too, so column 0 gives the
    // space in " a".
    EXPECT_EQ(field("abcdef", 2, 3), "bcd");
    EXPECT_EQ(field("abc", 2, 5), "bc   ");
    EXPECT_EQ(field("", 50, 2), "  ");
    EXPECT_EQ(field("abc", 0, 2), " a");
    EXPECT_EQ(path_from_cp866("  out.txt   "), "out.txt");
}

TEST(StartValues, AsTheProgramStarts) {
    State s;
    init_start_values(s);
    set_default_colours(s);
    EXPECT_EQ(s.FILEFL.w(1), 15);
    EXPECT_EQ(s.FILEFL.w(2), 15);
    EXPECT_EQ(s.FILEFL.w(3), 0);
    EXPECT_EQ(s.VIDEO, 1);
    EXPECT_EQ(s.OPTSET.TP, 1.0f);
    EXPECT_EQ(s.OPTSET.EST1, 0.95f);
    EXPECT_EQ(s.OPTSET.KIND, 1);
    EXPECT_EQ(s.MAIN.K, 0.0f);
    EXPECT_TRUE(s.MAIN.FNAME.is_blank());
    EXPECT_EQ(s.MAIN.MENUCOL.c(1), 5);
    EXPECT_EQ(s.MAIN.MENUCOL.c(9), 8);
    // Compares the whole table, so a changed default in one needs the same change in the other.
    EXPECT_EQ(s.DLGCOL, s.MAIN.MENUCOL);
    EXPECT_EQ(s.COLORS.c(14), 1);
    EXPECT_EQ(s.COLORS.c(24), 15);
}

// W(s) = (K s + 2) / (T s^2 + (K + 1) s + 3): n = 2, m = 1.
static KTCOEF_t example() {
    // The coefficient of s^i is B(i) K + C(i) T + A(i) in the numerator and D(i) K + E(i) T + F(i)
    // in the denominator. Entries not set here are relied on to be zero.
    KTCOEF_t c;
    c.B(1) = 1;
    c.A(0) = 2;
    c.E(2) = 1;
    c.D(1) = 1;
    c.F(1) = 1;
    c.F(0) = 3;
    return c;
}

TEST(KtForm, PlainFormAndCharacteristicPolynomial) {
    KTCOEF_t c = example();
    Coefs b, a;
    // With K = 0.5 and T = 4, the s term of the denominator is D(1) K + F(1) = 0.5 + 1 = 1.5.
    plain_form(c, 2, 1, 0.5f, 4.0f, b, a);
    EXPECT_EQ(b(1), 0.5f);
    EXPECT_EQ(b(0), 2.0f);
    EXPECT_EQ(a(2), 4.0f);
    EXPECT_EQ(a(1), 1.5f);
    EXPECT_EQ(a(0), 3.0f);

    CHPOLY_t q;
    // The polynomial is numerator plus denominator, kept apart by K, T and free part: QK(1) = B(1)
    // + D(1) = 2 and Q0(0) = A(0) + F(0) = 5.
    char_poly(c, 2, 1, q);
    // Q = T s^2 + (2K + 1) s + 5
    EXPECT_EQ(q.QT(2), 1.0f);
    EXPECT_EQ(q.QK(2), 0.0f);
    EXPECT_EQ(q.QK(1), 2.0f);
    EXPECT_EQ(q.Q0(1), 1.0f);
    EXPECT_EQ(q.Q0(0), 5.0f);
}

TEST(KtForm, PlainFormRoundsEachTermToSinglePrecision) {
    KTCOEF_t c;
    c.B(0) = 1.0f;
    c.C(0) = 1.0f;
    c.A(0) = 3.0f;
    Coefs b, a;
    // (1e8 + 3) + 3 stays 1e8 in float; another order or double sums give 1e8 + 8.
    plain_form(c, 0, 0, 1e8f, 3.0f, b, a);
    // Floats near 1e8 are 8 apart, so adding 3 rounds back each time, while 3 + 3 = 6 added at
    // once rounds up to the next one.
    EXPECT_EQ(b(0), 1e8f);
}

TEST(KtForm, StaticFlagFollowsTheDenominatorFreeTerm) {
    KTCOEF_t c = example();
    OPTSET_t o;
    set_static_flag(c, o);
    EXPECT_EQ(o.STFLAG, 1);
    c.F(0) = 0;
    set_static_flag(c, o);
    EXPECT_EQ(o.STFLAG, 0);
    // A T term alone brings the flag back, so the free term counts as present even when F(0) is
    // zero, and each call sets the flag anew.
    c.E(0) = 2;
    set_static_flag(c, o);
    EXPECT_EQ(o.STFLAG, 1);
}

TEST(KtForm, RulesAreTestedInTheirOrder) {
    KTCOEF_t good = example();
    KTCOEF_t no_top = good;
    no_top.B(1) = 0;  // numerator top term all zero
    KTCOEF_t no_den_top = good;
    // This also removes the only T, so two rules are broken; the expected TopZero shows that the
    // top terms are tested before K and T.
    no_den_top.E(2) = 0;
    KTCOEF_t no_t = good;
    no_t.E(2) = 0;
    no_t.F(2) = 1;  // keeps the top term, loses the only T
    KTCOEF_t no_k = good;
    no_k.B(1) = 0;
    // A(1) keeps the numerator's top term, so the check gets as far as the missing K.
    no_k.A(1) = 1;
    no_k.D(1) = 0;
    KTCOEF_t m_eq_n = good;
    m_eq_n.C(2) = 1;
    KTCOEF_t m_zero = good;  // constant numerator 2 with K and T in the denominator
    struct Case {
        const char* what;
        const KTCOEF_t& c;
        int n, m;
        Rule want;
    } cases[] = {
        {"n = 0 before m > n", good, 0, 1, Rule::NZero},
        {"m > n", good, 2, 3, Rule::MOverN},
        {"m > n before n > 20", good, 21, 22, Rule::MOverN},
        {"n > 20", good, 21, 1, Rule::NOver20},
        {"orders before coefficients", no_top, 0, 1, Rule::NZero},
        {"numerator top", no_top, 2, 1, Rule::TopZero},
        {"denominator top", no_den_top, 2, 1, Rule::TopZero},
        {"no T", no_t, 2, 1, Rule::NoKOrT},
        {"no K", no_k, 2, 1, Rule::NoKOrT},
        {"valid", good, 2, 1, Rule::Ok},
        {"m = n allowed", m_eq_n, 2, 2, Rule::Ok},
        {"m = 0 allowed", m_zero, 2, 0, Rule::Ok},
    };
    for (const auto& c : cases) EXPECT_EQ(check_all(c.c, c.n, c.m), c.want) << c.what;
}

TEST(KtForm, CoefficientsAboveTheOrdersAreNotRead) {
    KTCOEF_t c = example();
    c.E(5) = 7;  // above n: must not count as a T coefficient
    c.E(2) = 0;
    c.F(2) = 1;
    EXPECT_EQ(check_all(c, 2, 1), Rule::NoKOrT);
}

TEST(KtForm, ReductionShiftsDownAndKeepsTheOldTop) {
    KTCOEF_t c;
    for (int i = 1; i <= 3; ++i) {
        c.B(i) = 10.0f + float(i);
        c.C(i) = 20.0f + float(i);
        c.A(i) = 30.0f + float(i);
        c.D(i) = 40.0f + float(i);
        c.E(i) = 50.0f + float(i);
        c.F(i) = 60.0f + float(i);
    }
    c.D(4) = 44;
    c.F(4) = 64;
    // Lowering the order divides numerator and denominator by s, which leaves W unchanged only
    // when both free terms are zero.
    ASSERT_TRUE(free_terms_zero(c));
    int n = 4, m = 3;
    // Each entry moves down one power and both orders drop by one: B(1) = 11 becomes B(0). The
    // entry just above the new order keeps its old value, so later code must stop at n and m.
    reduce_order(c, n, m);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(c.B(0), 11.0f);
    EXPECT_EQ(c.A(2), 33.0f);
    EXPECT_EQ(c.B(3), 13.0f);  // old top above the new order stays
    EXPECT_EQ(c.D(0), 41.0f);
    EXPECT_EQ(c.D(3), 44.0f);
    EXPECT_EQ(c.D(4), 44.0f);
    EXPECT_EQ(c.F(3), 64.0f);
    EXPECT_FALSE(free_terms_zero(c));
}
