#pragma once
// A driver on a simulated clock that records how the program waits: a wait
// lets its timeout pass (or time up to the next key), a wait without a
// timeout jumps to the next key. Tests move the clock themselves to stand for
// work the program does between polls.
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "platform/driver.hpp"

namespace dplane::testing_sim {

class SimDriver : public platform::Driver {
  public:
    // Keys and the simulated millisecond at which each arrives.
    std::deque<std::pair<long long, platform::KeyEvent>> keys;
    std::vector<int> waits;  // the timeout of every wait, in order
    long long now_ms = 0;
    bool closed = false;
    int spurious = 0;  // waits still to return at once with nothing done (a resize, a signal)

    void show(const platform::Frame&) override { ++shows; }
    bool poll(platform::KeyEvent& ev) override {
        ++polls;
        if (keys.empty() || keys.front().first > now_ms) return false;
        ev = keys.front().second;
        keys.pop_front();
        return true;
    }
    void wait(int timeout_ms) override {
        waits.push_back(timeout_ms);
        if (spurious > 0) {
            --spurious;
            return;
        }
        const long long until = timeout_ms < 0 ? -1 : now_ms + timeout_ms;
        if (!keys.empty() && (until < 0 || keys.front().first <= until))
            now_ms = std::max(now_ms, keys.front().first);
        else if (until >= 0)
            now_ms = until;
        else
            closed = true;  // asleep for ever: no key will wake it
    }
    platform::TimeOfDay now() override {
        const long long cs = 12LL * 360000 + now_ms / 10;
        return {int(cs / 360000 % 24), int(cs / 6000 % 60), int(cs / 100 % 60), int(cs % 100)};
    }
    int64_t steady_us() const override { return now_ms * 1000; }
    bool input_closed() const override { return closed; }

    int finite_waits() const {
        return int(std::count_if(waits.begin(), waits.end(), [](int t) { return t >= 0; }));
    }
    int polls = 0, shows = 0;
};

}  // namespace dplane::testing_sim
