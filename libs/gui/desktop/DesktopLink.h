// The weak handle through which windows, painters and menus reach their
// desktop. The desktop owns one link and clears it when it dies; everything
// that may outlive the desktop (a window held by game-side code, its painter,
// its form's menu) holds the link by counted reference and asks it for the
// desktop each time, so it sees null instead of a dead desktop.
#pragma once

#include "core/QelOB.h"

class CEDesktop;

class CEDesktopLink : public ReferenceQelOB {
public:
    explicit CEDesktopLink(CEDesktop* desktop) : m_desktop(desktop) {}
    CEDesktop* get() const { return m_desktop; }
    // Called by the desktop's destructor.
    void clear() { m_desktop = nullptr; }

private:
    CEDesktop* m_desktop;
};
