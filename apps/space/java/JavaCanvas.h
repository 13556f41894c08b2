// The drawing phase of the Java mods: a client part's predraw and draw run
// inside it (the generated directors of those two hooks open a phase), and
// only then do the canvas, its pen, brush and font answer Java. Outside it
// (think, a mod's own thread, after the game ended) the canvas natives throw
// IllegalStateException and reach no GL state. Main thread only, like every
// native.
#pragma once

#include <stdexcept>
#include <string>

#include "containers/Array.h"

namespace Orbendal {

// True while a client part's predraw or draw runs.
bool javaDrawingPhase();

class CJavaDrawingPhase {
public:
    CJavaDrawingPhase();
    ~CJavaDrawingPhase();
    CJavaDrawingPhase(const CJavaDrawingPhase&) = delete;
    CJavaDrawingPhase& operator=(const CJavaDrawingPhase&) = delete;
};

// The four corners (or values) of a quad, copied out of a mod's array;
// another length throws std::invalid_argument (IllegalArgumentException in
// Java) and nothing is drawn.
template <class T>
void javaQuadCorners(const Array<T>& from, T (&to)[4], const char* what)
{
    if (from.size() != 4)
        throw std::invalid_argument(std::string("a quad takes four ") + what);
    for (int i = 0; i < 4; ++i)
        to[i] = from[i];
}

} // namespace Orbendal
