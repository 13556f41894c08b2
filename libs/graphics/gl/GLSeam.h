// The one seam through which the OpenGL back end calls OpenGL.
//
// Every call is written ORB_GL(glName)(arguments). Each call site counts its
// calls, so tests and benchmarks can ask how many calls of a name (or draw
// calls) a piece of code made: many rules of the back end are "sends nothing
// when nothing changed" or "binds once", which pixels cannot show.
//
// This header is light and may be included anywhere; the OpenGL declarations
// themselves come from GLApi.h, which only the back end's sources include.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orb::gl {

// One place in the code that calls an OpenGL function. Sites register
// themselves on their first call and live for the whole process.
class GLCallSite {
public:
    explicit GLCallSite(const char* name);
    void hit() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }

    const char* name() const noexcept { return m_name; }
    uint64_t count() const noexcept { return m_count.load(std::memory_order_relaxed); }

private:
    friend void resetGLCallCounts();
    const char* m_name;
    std::atomic<uint64_t> m_count{0};
    GLCallSite* m_next = nullptr;
    friend struct GLCallSiteList;
};

// Calls of one OpenGL function since the last reset; every function when
// the name is empty.
uint64_t glCallCount(std::string_view name = {});
// Calls of glDrawArrays, glDrawElements, glDrawRangeElements and the
// glMultiDraw family since the last reset.
uint64_t glDrawCallCount();
void resetGLCallCounts();

// A snapshot of the counters, to count the calls a piece of code makes:
//   GLCallCounter c;  draw();  EXPECT_EQ(c.calls(), 0u);
class GLCallCounter {
public:
    GLCallCounter() { restart(); }
    void restart();
    uint64_t calls(std::string_view name = {}) const { return glCallCount(name) - (name.empty() ? m_total : startOf(name)); }
    uint64_t drawCalls() const { return glDrawCallCount() - m_draws; }

private:
    uint64_t startOf(std::string_view name) const;
    uint64_t m_total = 0, m_draws = 0;
    std::vector<std::pair<std::string, uint64_t>> m_start;
};

// Calls that set the pipeline's state (enables, binds, programs and their
// uniforms, blend, depth, stencil and colour masks, texture environment,
// fog, lights, matrices, array pointers, viewport, targets) since the last
// reset; draws, queries, uploads and clears are not among them.
uint64_t glStateChangeCount();
bool isStateChangeCall(std::string_view name);
// The calls since the last reset by function name (call sites of one name
// added up), in no particular order.
std::vector<std::pair<std::string, uint64_t>> glCallCountsByName();

// Whoever wants to know what each draw call drew (the frame benchmark
// counts vertices and triangles per pass and takes the frame's triangles):
// while one is installed the canvas tells it of every glDrawArrays
// (indexType 0, indices null) and glDrawElements just before the call, with
// the call's arguments, its vertex arrays and matrices still set. With none
// installed, the normal case, a draw pays one test of a pointer. Only the
// thread that draws installs one.
class GLDrawWatch {
public:
    virtual ~GLDrawWatch() = default;
    virtual void drawn(unsigned mode, int first, int count, unsigned indexType, const void* indices) = 0;
    // Just before the canvas begins a samples-passed query of its own (true)
    // and just after it ends it (false): a watch that counts samples with a
    // query of its own ends it first, since only one may be running.
    virtual void canvasQuery(bool /*begins*/) {}
};
namespace detail {
extern GLDrawWatch* drawWatch;
}
inline void setGLDrawWatch(GLDrawWatch* watch) { detail::drawWatch = watch; }
inline GLDrawWatch* glDrawWatch() { return detail::drawWatch; }
inline void tellDrawWatch(unsigned mode, int first, int count, unsigned indexType = 0, const void* indices = nullptr)
{
    if (GLDrawWatch* watch = detail::drawWatch)
        watch->drawn(mode, first, count, indexType, indices);
}

inline void tellDrawWatchOfQuery(bool begins)
{
    if (GLDrawWatch* watch = detail::drawWatch)
        watch->canvasQuery(begins);
}

// Vertices (indices, for indexed draws) that the canvas's draws have handed
// to OpenGL since the program started: what a piece of a pass drew is the
// difference around it. Main thread only, as drawing is.
namespace detail {
extern uint64_t elementsDrawn;
}
inline uint64_t glElementsDrawn() { return detail::elementsDrawn; }
inline void countElementsDrawn(int count) { detail::elementsDrawn += uint64_t(count > 0 ? count : 0); }

// Reads and clears every pending OpenGL error; empty when there is none.
// Needs a current context. Texts are the GL enumerant names.
std::vector<std::string> takeGLErrors();

} // namespace orb::gl

#define ORB_GL(fn) \
    ([]() -> ::orb::gl::GLCallSite& { static ::orb::gl::GLCallSite site_(#fn); return site_; }().hit(), fn)
