/*
 * Stateless numeric helpers, plus thin wrappers over file-system and process calls. The numeric
 * ones depend on their arguments alone, with smoothNoise1D taking its end values from intNoise.
 * Folder creation normalises the separators once and then recurses from the outermost missing
 * parent inwards.
 */
#include "core/Numeric.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"

void zeroMemory(void* buffer, int n)
{
    if (buffer && n > 0)
        std::memset(buffer, 0, static_cast<size_t>(n));
}

int compareWithTolerance(float a, float b)
{
    const float d = a - b;
    if (d > -0.001f && d < 0.001f)
        return 0;
    if (d < 0.0f)
        return -1;
    if (d > 0.0f)
        return 1;
    // Reached when the difference is NaN, for which every comparison above is false.
    return 0;
}

bool anglesWithin(float a, float b, float tolerance)
{
    // Adding ten full turns first keeps fmod's result non-negative for angles down to -3600.
    const float A = static_cast<float>(std::fmod(static_cast<double>(a) + 3600.0, 360.0));
    const float B = static_cast<float>(std::fmod(static_cast<double>(b) + 3600.0, 360.0));
    const float d = A - B;
    // The two shifted differences cover the seam: 359 and 1 give d = 358, and |358 - 360| = 2,
    // which passes for a tolerance of 3 but not of 2.
    return tolerance > std::fabs(d) || tolerance > std::fabs(d - 360.0f) || tolerance > std::fabs(d + 360.0f);
}

bool pointInRect(float x, float y, float left, float top, float right, float bottom)
{
    return left < x && x < right && bottom < y && y < top;
}

float smoothNoise1D(float x)
{
    const float whole = std::trunc(x);
    // Out of the int range (and NaN) the cell is 0, as the conversion is undefined there.
    const int i = (whole >= -2147483648.0f && whole < 2147483648.0f) ? static_cast<int>(whole) : 0;
    const float t = std::isinf(x) ? 0.0f : x - whole;
    // Eases from 0 to 1: x = 2.5 gives i = 2, t = 0.5 and f = 0.5, midway between intNoise(2) and
    // intNoise(3).
    const float f = (1.0f - std::cos(t * 3.1415927f)) * 0.5f;
    const float a = intNoise(i);
    const float b = intNoise(static_cast<int>(static_cast<unsigned>(i) + 1u));
    return a + (b - a) * f;
}

int textureSizeFor(int size)
{
    if (size <= 1)
        return 1;
    if (size > 36864)
        return 256;
    // The large sizes are settled first, so the doubling below stops at 32768 at the latest; 300
    // ends at 512.
    if (size > 32768)
        return 36864;
    int p = 1;
    while (p < size)
        p *= 2;
    return p;
}

void sysQueryFile(const char16_t* path)
{
    if (path)
        (void)sysGetFileSize(CQelString(path, false));
}

namespace {
void createDirectories(const CQelString& path)
{
    CQelString parent = path;
    removeFileName(parent);
    if (parent.isEmpty())
        return;
    // mkdir makes a single level, so a missing parent, reported as size -1, has to be created
    // first.
    if (sysGetFileSize(parent) == -1)
        createDirectories(parent);
    std::string narrow = toUtf8(path);
    // c_str() would end at an embedded zero character and name a different folder, so such a path
    // is skipped.
    if (narrow.find('\0') == std::string::npos)
        ::mkdir(narrow.c_str(), 0777); // failure (for example: it exists) is ignored
}
} // namespace

void sysCreateDirectories(const CQelString& path)
{
    CQelString folder = path;
    folder.replaceChar(u'\\', u'/');
    createDirectories(folder);
}

bool stringsEqual(const CQelString& a, const CQelString& b) { return a.lowerCaseCopy().equals(b.lowerCaseCopy()); }

void sysExit(int code)
{
    // Log lines and messages written just before the end must reach their streams.
    std::fflush(nullptr);
    std::exit(code);
}

void sysShutdown() {}
