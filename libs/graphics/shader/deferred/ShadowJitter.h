// CShadowJitterTable: the jitter of the soft cube shadows of point and spot
// lights (shadow qualities 2 and 3) as a texture, instead of three noise
// values computed per lookup and fragment.
//
// A light program moves each of its cube-map lookups by three noise values
// rand(p), rand(p + (1, 0)), rand(p + (1, 1)) at p = gl_FragCoord.xy + (a, a)
// (a = 0, 3, 5 or 7). Texel (x, y) of the table holds those three values at
// p = (x + 0.5, y + 0.5) in red, green and blue, so one nearest-texel read at
// p gives them. The table is drawn by the GPU with the very function the
// light programs had (shadowJitterRandFunction), over the light pass's view
// plus the largest offset, in a 32-bit float target: every value is the one
// the program would have computed, bit for bit.
//
// Main thread only (the thread that owns the OpenGL context).
#pragma once

#include <string>

#include "core/RefPtr.h"

class CQelBitmap;
class CQelCanvas;
class GLSLProgram;

// The noise function of the jitter, as GLSL text (a function rand(vec2)).
const std::string& shadowJitterRandFunction();

class CShadowJitterTable {
public:
    // The largest offset the light programs add to the fragment position.
    static constexpr int kMargin = 8;

    CShadowJitterTable();
    ~CShadowJitterTable();
    CShadowJitterTable(const CShadowJitterTable&) = delete;
    CShadowJitterTable& operator=(const CShadowJitterTable&) = delete;

    // The table for a light pass over a view of width x height pixels,
    // drawn when there is none of that size yet (the OpenGL state, bound
    // frame buffer and program are left as they were). Null when it cannot
    // be drawn (no canvas, a size that is not positive, no program).
    CQelBitmap* ensure(CQelCanvas* canvas, int width, int height);
    CQelBitmap* getBitmap() const { return m_bitmap.get(); }
    // Deletes the texture and the program (needs the context).
    void release();

private:
    bool draw();

    qel_refptr<CQelBitmap> m_bitmap;
    qel_refptr<GLSLProgram> m_program;
    bool m_programFailed = false;
    int m_width = 0;
    int m_height = 0;
};
