// The bitmap source of the HUD bridges: it knows the desktop's canvas. The
// bridges load their pictures through the global resource controller; the
// manager is what the client hands them (Client::getBitmapManager).
#pragma once

#include "core/QelOB.h"

class CQelCanvas;

namespace QelGame {

class BitmapManager : public CQelOB {
public:
    // The canvas is not owned.
    explicit BitmapManager(CQelCanvas* canvas) : m_canvas(canvas) {}
    CQelString getClassName() override { return CQelString(u"BitmapManager"); }
    CQelCanvas* getCanvas() const { return m_canvas; }

private:
    CQelCanvas* m_canvas;
};

} // namespace QelGame
