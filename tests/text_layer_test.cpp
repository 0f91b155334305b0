// The text layer of a graphics screen read from the display's frames:
// where texts land on the 25 x 80 grid, that no two collide, that boxes
// lie on whole cells, and that what is drawn over a text takes it away and
// a picture put back brings it back.
#include <gtest/gtest.h>

#include <string>

#include "model/cp866.hpp"
#include "platform/display.hpp"
#include "platform/headless.hpp"

using namespace dplane;
using namespace dplane::platform;

namespace {

class Layer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(d.set_video_mode(VideoMode::VGA));  // rows of 19.2 pixels
        d.register_fonts("*.FON");
        ASSERT_GE(d.set_font("COURIER h10 w8 f"), 0);
    }
    void text(int x, int y, int colour, const std::string& s) {
        d.set_colour(colour);
        d.move_to(x, y);
        d.output_graphics_text(s);
    }
    // Row r (1-based) of the layer, a blank where only the picture shows.
    std::string row(int r) {
        const TextLayer& l = *d.frame().graphics->layer;
        std::string s;
        for (int c = 1; c <= TEXT_COLS; ++c) {
            const uint8_t ch = l.at(r, c).ch;
            append_utf8(s, ch == 0 ? U' ' : cp866_to_unicode(ch));
        }
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    const Cell& cell(int r, int c) { return d.frame().graphics->layer->at(r, c); }

    HeadlessDriver drv;
    Display d{drv};
};

}  // namespace

// Texts land where their middle is; lines too close for a row each move to
// the next free row, so that every text stays whole.
TEST_F(Layer, TextsOnTheirCellsWithoutCollisions) {
    struct Case {
        int x, y;
        const char* s;
        int row, col;  // where it is read, 1-based
    };
    const Case cases[] = {
        {1, 1, "8.544", 1, 1},       // middle at y 6: row 1
        {80, 440, "Kmin", 24, 11},   // middle 445
        {200, 14, "Kmin =", 1, 26},  // middle 19
        {200, 28, "Tmin =", 2, 26},  // middle 33
        {200, 42, "Kmax =", 3, 26},  // middle 47
        {200, 52, "Tmax =", 4, 26},  // middle 57 is row 3 too: pushed to row 4
        {400, 52, "alone", 3, 51},   // its row is free where it stands
        {8, 14, "wide", 2, 2},       // row 1 is 8.544's there: the next row
    };
    for (const Case& c : cases) text(c.x, c.y, 15, c.s);
    for (const Case& c : cases) {
        const std::string r = row(c.row);
        EXPECT_EQ(r.find(c.s), std::size_t(c.col - 1)) << c.s << " in\n" << r;
    }
}

// A box that straddles rows takes the whole cells it covers by half and
// those of its texts; cells it only touches show the picture.
TEST_F(Layer, BoxesOnWholeCells) {
    d.set_colour(2);
    d.rectangle(true, 160, 11, 339, 42);  // rows 1.6 to 3.2 (1-based)
    text(170, 14, 15, "K =");             // middle 19: row 1, in the box's upper part
    EXPECT_EQ(cell(1, 22).ch, 'K');
    EXPECT_EQ(cell(1, 22).bg, 2);               // the box round the text
    EXPECT_EQ(cell(1, 30), (Cell{' ', 2, 2}));  // the box, on the text's row
    EXPECT_EQ(cell(2, 30).ch, 0);               // wholly inside: the picture
    EXPECT_EQ(cell(3, 30).ch, 0);               // a sliver of the box: the picture
    EXPECT_EQ(cell(1, 19).ch, 0);               // left of the box
}

// Drawn over, a text goes; a fill in its own colour hides it as well; put
// back, it comes back.
TEST_F(Layer, DrawnOverGoesPutBackComesBack) {
    text(80, 100, 14, "T= 4.25");
    const int r = 6;  // middle 105
    ASSERT_EQ(row(r).find("T= 4.25"), 10u);
    Image under;
    d.get_image(70, 95, 200, 120, under);
    d.set_colour(4);
    d.rectangle(true, 70, 95, 200, 120);
    EXPECT_EQ(row(r).find('T'), std::string::npos) << row(r);
    d.put_image(70, 95, under, PutMode::PSET);
    EXPECT_EQ(row(r).find("T= 4.25"), 10u);
    d.set_colour(14);
    d.rectangle(true, 70, 95, 200, 120);
    EXPECT_EQ(row(r).find('T'), std::string::npos) << row(r);
    // A readout written again: only the new value, though digits stay.
    text(80, 100, 14, "T= 4.25");
    d.set_colour(0);
    d.rectangle(true, 70, 95, 200, 120);
    text(80, 100, 14, "T= 4.75");
    EXPECT_EQ(row(r), std::string(10, ' ') + "T= 4.75");
}
