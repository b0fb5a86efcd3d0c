#pragma once

// Stand-ins for what surrounds the engine's core in the tests: Penwick's end of the link, which
// writes down what it was told, and timers that run when the test says time has passed.

#include "imengine/EngineCore.h"

#include <map>
#include <tuple>
#include <vector>

namespace penwick::imengine::test {

using InputMethodProtocol::Destination;
using InputMethodProtocol::KeyTaken;

struct FakeLink final : PenwickLink {
    struct Told {
        uint32_t keyval;
        bool released;
        std::string text;
        KeyTaken taken;
    };
    std::vector<Told> keys;
    std::vector<Destination> markers;
    std::vector<std::tuple<uint32_t, bool, std::string>> outcomes;

    void key(uint64_t, const KeyEvent& key, const std::string& text, KeyTaken taken) override {
        keys.push_back({key.keyval, key.released, text, taken});
    }
    void marker(Destination destination) override { markers.push_back(destination); }
    void done(uint32_t serial, bool ok, const std::string& reason) override {
        outcomes.emplace_back(serial, ok, reason);
    }
};

// Timers run when the test says time has passed.
struct FakeTimers final : Timers {
    int now = 0;
    uint64_t last = 0;
    std::map<uint64_t, std::pair<int, std::function<void()>>> due;

    uint64_t after(int milliseconds, std::function<void()> action) override {
        due[++last] = {now + milliseconds, std::move(action)};
        return last;
    }
    void cancel(uint64_t timer) override { due.erase(timer); }
    void advance(int milliseconds) {
        const int until = now + milliseconds;
        for (;;) {
            auto next = due.end();
            for (auto it = due.begin(); it != due.end(); ++it) {
                if (it->second.first <= until &&
                    (next == due.end() || it->second.first < next->second.first))
                    next = it;
            }
            if (next == due.end())
                break;
            now = next->second.first;
            auto action = std::move(next->second.second);
            due.erase(next);
            action();
        }
        now = until;
    }
};

} // namespace penwick::imengine::test
