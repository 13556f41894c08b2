// The frames a port paints, numbered on the painting thread. A port opens a
// CPaintFrame for the passes of one frame; while it is open, current() is a
// number no other frame (nor the time before or after this one) has, so that
// what an object worked out for one pass can be kept for the other passes of
// the same frame. Outside a frame current() is 0. A frame opened inside
// another is a frame of its own, and the outer one goes on under a new
// number once it closes.
#pragma once

#include <cstdint>

namespace scenemanager {

class CPaintFrame {
public:
    CPaintFrame()
    {
        ++s_depth;
        ++s_number;
    }
    ~CPaintFrame()
    {
        --s_depth;
        ++s_number;
    }
    CPaintFrame(const CPaintFrame&) = delete;
    CPaintFrame& operator=(const CPaintFrame&) = delete;

    static uint64_t current() { return s_depth > 0 ? s_number : 0; }

private:
    static inline thread_local uint64_t s_number = 0;
    static inline thread_local int s_depth = 0;
};

} // namespace scenemanager
