// The runtime header of the C++ source form of a Pascal program: the names
// the generated text uses besides those of the standard library, that is
// the Pascal scalar names its casts write, the built-in library routines
// its calls name, string and halt. It builds under C++17 and later; with
// -fwrapv integer arithmetic wraps at 32 bits as the Pascal machine's does.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

// Pascal strings; the generated text indexes them from 0 as the compiled
// programs do.
using std::string;

// The halt statement ends the program at once.
#define halt (std::exit(0))

// The Pascal scalar names as the C text maps them (a cast is written with
// the name of its type, "((byte)x)"). Since C++17 the standard library has
// a std::byte, which "using namespace std" makes clash with a global byte,
// so byte names a type of ours; every standard header this text needs is
// included above.
typedef int integer;
typedef unsigned char pascal_byte;
#define byte pascal_byte
typedef unsigned short word;
typedef short smallint;
typedef signed char shortint;
typedef unsigned int longword;
typedef unsigned int cardinal;
typedef long long int64;
typedef double real;
typedef float single;
typedef bool boolean;
typedef void* pointer;

// The built-in library as the Pascal machine computes it. sin, cos, tan,
// sqrt, exp, trunc, floor, ceil, log2 and log10 are those of <cmath>.
inline double arcsin(double x) { return std::asin(x); }
inline double arccos(double x) { return std::acos(x); }
inline double arctan(double x) { return std::atan(x); }
inline double sqrf(double x) { return x * x; }
inline int sqri(int x) { return static_cast<int>(static_cast<unsigned>(x) * static_cast<unsigned>(x)); }
// absf and absi answer 0 for a negative argument, as the machine does.
inline double absf(double x) { return x >= 0 ? x : 0.0; }
inline int absi(int x) { return x >= 0 ? x : 0; }
inline double maxf(double a, double b) { return a > b ? a : b; }
inline double minf(double a, double b) { return a < b ? a : b; }
inline int maxi(int a, int b) { return a > b ? a : b; }
inline int mini(int a, int b) { return a < b ? a : b; }
inline int clampi(int v, int lo, int hi)
{
    const int atLeast = v > lo ? v : lo;
    return hi < atLeast ? hi : atLeast;
}
inline double clampf(double v, double lo, double hi)
{
    const double atLeast = v > lo ? v : lo;
    return hi < atLeast ? hi : atLeast;
}
inline double frac(double x) { return std::fmod(x, 1.0); }
inline double ln(double x) { return std::log(x); }
inline double power(double a, double b) { return std::pow(a, b); }
// round takes halves to the even neighbour (C's round takes them away from
// zero), so it names a routine of ours.
inline double pascal_round(double x)
{
    double r = std::floor(x);
    const double d = x - r;
    if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    return r;
}
#define round pascal_round
// The random numbers of the game's generator (0..32767), seeded with 1.
inline int pascal_rand()
{
    static std::uint32_t state = 1;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}
inline double randomf() { return static_cast<double>(pascal_rand()) / 32767.0; }
inline int randomi(int n) { return n > 0 ? pascal_rand() % n : 0; }
