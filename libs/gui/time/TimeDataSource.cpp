/*
 * Every reading taken from the desktop is stored before it is returned; without a desktop the
 * stored one answers, 0 if none was ever taken.
 */
#include "time/TimeDataSource.h"

#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"

CDesktopTimeDataSource::CDesktopTimeDataSource(CEDesktop* desktop) : m_link(desktop ? desktop->getLink() : nullptr)
{
}

CDesktopTimeDataSource::~CDesktopTimeDataSource() = default;

double CDesktopTimeDataSource::getTime()
{
    if (CEDesktop* desktop = getDesktop())
        m_lastTime = desktop->getTime();
    return m_lastTime;
}

CEDesktop* CDesktopTimeDataSource::getDesktop() const { return m_link ? m_link->get() : nullptr; }
