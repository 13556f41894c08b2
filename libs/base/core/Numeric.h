// Small helpers offered to every subsystem: colour bytes, squares, tolerant
// float comparison, angle and rectangle tests, smooth one-dimensional noise,
// the texture size rule, and file-system conveniences. The integer hash noise
// and the random draws (intNoise, randomInt, randomUnit) are the math
// library's, declared in math/Numeric.h and offered here too.
#pragma once

#include <cstdint>

#include "math/Numeric.h"
#include "text/QelString.h"

// Bytes of a packed colour: red bits 0-7, green 8-15, blue 16-23.
inline int colorRed(uint32_t color) { return static_cast<int>(color & 0xFFu); }
inline int colorGreen(uint32_t color) { return static_cast<int>((color >> 8) & 0xFFu); }
inline int colorBlue(uint32_t color) { return static_cast<int>((color >> 16) & 0xFFu); }

inline float square(float x) { return x * x; }

// Sets n bytes to 0; nothing for a null buffer or n <= 0.
void zeroMemory(void* buffer, int n);

// 0 when -0.001 < a - b < 0.001 or the difference is not a number; else -1
// when a < b and 1 when a > b.
int compareWithTolerance(float a, float b);
// True when the angles (degrees) differ by less than the tolerance, across
// the 0/360 seam.
bool anglesWithin(float a, float b, float tolerance);
// left < x < right and bottom < y < top (y grows upwards), all strict.
bool pointInRect(float x, float y, float left, float top, float right, float bottom);
// intNoise interpolated with a cosine between whole numbers.
float smoothNoise1D(float x);
// 1 up to 1; then the next power of two up to 32768; 36864 for 32769 .. 36864;
// 256 above.
int textureSizeFor(int size);

// Looks the path up on disk and keeps nothing; no effect.
void sysQueryFile(const char16_t* path);
// Creates the folder of the path and its missing parents. A path without a
// separator creates nothing. Backslashes are taken as '/'.
void sysCreateDirectories(const CQelString& path);
// Equal after lower-casing both (ASCII letters only).
bool stringsEqual(const CQelString& a, const CQelString& b);
// Ends the process with the code after flushing the output streams (the
// log). The one way start-up and the platform end the process.
[[noreturn]] void sysExit(int code);
// Nothing to do; kept for the shutdown sequence.
void sysShutdown();
