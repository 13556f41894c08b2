// The one OpenGL window of a test or benchmark process: an SDL 1.2 window of
// 960 x 720 with a compatibility context (double buffer, 24-bit depth, 8-bit
// stencil) and GLEW initialised; Mesa's software rasteriser under Xvfb in CI.
// Needs no test framework, so the benchmarks open their window with it too.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace testsupport {

// The drawable size of the window (the canvas's default drawable size).
constexpr int kGLTestWidth = 960;
constexpr int kGLTestHeight = 720;

// Opens the window on the first call (a display that is still starting may
// refuse the first connections: it tries a few times) and clears the errors
// GLEW leaves; later calls return at once, and open the window anew when
// SDL was shut down since (the game's start-up and shut-down in the same
// process). A program that links the window registers the OpenGL picture
// maker (registerGLResourceCreator) before main, so pictures loaded through
// getGLResourceController are OpenGL pictures whichever suite asked first.
// An empty string on success, else what failed.
std::string openGLTestContext();

// Puts the open context into one known state, OpenGL's defaults on the
// window's full drawable: the window's frame buffer drawn and read, the
// viewport and scissor box on the whole window, no program, no buffer,
// texture or render buffer bound, no client or generic vertex array
// enabled, every capability off but dithering, blending, depth, stencil,
// alpha and texture-environment functions at their defaults, identity
// matrices, white current colour, the default pixel store and the window's
// colour, depth and stencil buffers cleared (black, 1, 0). The back end's
// process-wide records of that state (array bindings, the bound frame
// buffer, the current program) are told. Each GL test starts from it, so no
// test sees what the one before it left.
void resetGLTestState();

// Keeps the OpenGL driver loaded now (Mesa's *_dri.so) in the process until
// it ends. Mesa unloads its driver when a window's display connection
// closes; the driver's allocations that live as long as the process are then
// reported by LeakSanitizer from a module it can no longer name, which the
// suppressions of scripts/lsan-gl.supp cannot match. Tests that close their
// window before the process ends call it once the window is open.
void keepGLDriverLoaded();

// The red, green and blue of the read frame buffer's pixel (x, y), y counted
// from the window's top (OpenGL counts from the bottom).
std::array<int, 3> readWindowPixel(int x, int y);

// The LP_NUM_THREADS a window that stands for a player's opens with (Mesa's
// llvmpipe reads its rasteriser threads from it when the window's screen is
// made): the benchmark's own count (ORB_BENCH_FRAME_LP_THREADS) when it
// gives one, else the count the caller of the program set (a player's or
// CI's LP_NUM_THREADS, as it was before the program changed it), else none
// (llvmpipe's own choice from the cores the process may use). A count is a
// whole number of 0 to 999 threads; an empty or malformed one is passed
// over for the next.
std::optional<std::string> playerRasteriserThreads(const char* benchmarkCount,
                                                   const std::optional<std::string>& callersCount);

} // namespace testsupport
