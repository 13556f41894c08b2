// A running count of the bytes one kind of owner holds (mesh pools, GL
// buffers, textures, far data), for the game's memory report. Any thread
// may add and take; the figure is read when the report is made, so it is a
// relaxed atomic and no lock.
#pragma once

#include <atomic>
#include <cstdint>

class CByteTally {
public:
    void add(int64_t bytes) { m_bytes.fetch_add(bytes, std::memory_order_relaxed); }
    void take(int64_t bytes) { m_bytes.fetch_sub(bytes, std::memory_order_relaxed); }
    // Replaces what one holder counted (held) by its new figure.
    void change(int64_t& held, int64_t now)
    {
        add(now - held);
        held = now;
    }
    int64_t bytes() const { return m_bytes.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_bytes{0};
};
