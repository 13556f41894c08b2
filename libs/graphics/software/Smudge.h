// CVerwischenHelper: the smudge state of a painting brush that a DrawInfo
// carries from one drawing to the next (alpha mode 2 of the software canvas's
// stretched drawing and polygon fill). One cell per brush pixel holds the
// paint the brush carries there; the first drawing copies the canvas into
// the cells, every later one mixes the canvas colour into them by the
// DrawInfo's pickup.
#pragma once

#include <cstdint>

#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "math/Vector.h"

struct DrawInfo;

class CVerwischenHelper : public ReferenceQelOB {
public:
    // Largest buffer a smudge may use: no side above kMaxSide cells and no
    // more than kMaxCells cells. A drawing that would need more draws nothing.
    static constexpr int kMaxSide = 4096;
    static constexpr int64_t kMaxCells = int64_t(1) << 22;

    // A buffer of width x height transparent black cells (none for sizes
    // beyond the caps).
    CVerwischenHelper(int width, int height);

    // True when a buffer of width x height cells is within the caps.
    static bool fits(int64_t width, int64_t height);
    // Grows the buffer to at least width x height cells (the larger of the
    // old and the new size in each direction), keeping every cell at its row
    // and column; new cells are transparent black. False (and nothing
    // changes) when the size is beyond the caps.
    bool growTo(int width, int height);

    CVector4& cell(int column, int row) { return buffer.get(column, row); }
    int width() const { return buffer.width(); }
    int height() const { return buffer.height(); }

    // The DrawInfo's smudge state: its object when that is a smudge helper,
    // else null.
    static CVerwischenHelper* of(const DrawInfo& info);
    // Stores a new helper of width x height in the DrawInfo (which holds the
    // one reference) and returns it; null when the size is beyond the caps.
    // The field is the smudge state that the drawing writes although the
    // record is handed over read-only.
    static CVerwischenHelper* attach(const DrawInfo& info, int width, int height);

    Array2D<CVector4> buffer;
    int32_t useCount = 0;
};
