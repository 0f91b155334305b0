// The terminal's key decoder on bytes that arrive in pieces at times the
// input sets. The first byte gives the Esc timeout (beyond the limits too),
// the second how many sequences a terminal description adds, then each of
// those (a length byte, the bytes, scan and character); then steps: a byte
// whose low four bits are how many bytes follow (none: only let time pass)
// and whose high four bits pick how far the clock moves first.
//
// Every key has a PC scan code and a code-page-866 character, no more keys
// come out than bytes went in, and once its deadline has passed nothing is
// left pending: a driver that sleeps until the deadline never spins. A
// mouse event (SGR reports) has no key codes and lies on a terminal cell,
// and a double click only ever follows a click in its cell at most 400 ms
// before.
#include <array>
#include <string>

#include "fuzz/check.hpp"
#include "platform/term/key_decoder.hpp"

using namespace dplane;
using dplane::fuzz::require;
using dplane::platform::term::KeyDecoder;

namespace {

constexpr std::array<int64_t, 16> kSteps = {0,  0,  1,  2,   5,    10,   20,        24,
                                            25, 26, 30, 100, 1000, 1001, 60 * 1000, 3600 * 1000};

class Input {
  public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string bytes(std::size_t n) {
        n = std::min(n, size_ - at_);
        std::string s(dplane::fuzz::bytes_of(data_ + at_, n));
        at_ += n;
        return s;
    }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    KeyDecoder dec(static_cast<int64_t>(in.byte()) * 5 - 40);
    for (int k = in.byte() % 4; k > 0; --k) {
        std::string seq = in.bytes(in.byte() % 8);
        KeyEvent ev;
        ev.scan = in.byte();
        ev.ascii = in.byte();
        dec.add_sequence(std::move(seq), ev);
    }
    int64_t now = 1'000'000;
    std::size_t fed = 0, keys = 0;
    // The last click that a double click may still follow.
    bool click = false;
    int click_x = 0, click_y = 0;
    int64_t click_at = 0;
    auto drain = [&] {
        KeyEvent ev;
        while (dec.next(ev)) {
            ++keys;
            if (ev.is_mouse()) {
                require(ev.scan == 0 && ev.ascii == 0 && ev.x >= 1 && ev.y >= 1 && ev.x0 >= 1 &&
                        ev.y0 >= 1);
                if (ev.mouse == Mouse::DoubleClick) {
                    require(click && ev.x == click_x && ev.y == click_y && now - click_at <= 400);
                    click = false;
                } else if (ev.mouse == Mouse::Click) {
                    click = true;
                    click_x = ev.x;
                    click_y = ev.y;
                    click_at = now;
                }
                continue;
            }
            require(ev != KeyEvent{} && ev.scan >= 0 && ev.scan <= 255 && ev.ascii >= 0 &&
                    ev.ascii <= 255);
        }
        require(keys <= fed);
    };
    while (!in.done()) {
        const uint8_t step = in.byte();
        now += kSteps[step >> 4];
        const int64_t due = dec.deadline();
        if ((step & 0x0F) == 0) {
            dec.tick(now);
            if (due >= 0 && now >= due) require(dec.deadline() == -1);
        } else {
            const std::string piece = in.bytes(step & 0x0F);
            fed += piece.size();
            dec.feed(piece, now);
            require(dec.deadline() == -1 || dec.deadline() >= now);
        }
        drain();
    }
    dec.tick(now + 2000);
    require(dec.deadline() == -1);
    drain();
    return 0;
}
