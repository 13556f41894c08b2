// The drawing phase of the Java mods: a client part's predraw and draw run
// inside it (the generated directors of those two hooks open a phase), and
// only then do the canvas, its pen, brush and font answer Java. Outside it
// (think, a mod's own thread, after the game ended) the canvas natives throw
// IllegalStateException and reach no GL state. Main thread only, like every
// native.
#pragma once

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

} // namespace Orbendal
