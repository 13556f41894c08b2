// Where the timed controls read the time. In the GUI that is the desktop
// clock (the sum of the desktop's frame steps), so animations advance only
// as far as the desktop paints and stand still while it does not.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"

class CEDesktop;
class CEDesktopLink;

class CTimeDataSource : public ReferenceQelOB {
public:
    ~CTimeDataSource() override = default;
    // The current time in seconds.
    virtual double getTime() = 0;
};

// The desktop clock (CEDesktop::getTime). The source reaches its desktop
// through the desktop's link: once the desktop is gone it keeps answering
// the last time it read, so the controls that still hold it stand still.
class CDesktopTimeDataSource : public CTimeDataSource {
public:
    explicit CDesktopTimeDataSource(CEDesktop* desktop);
    ~CDesktopTimeDataSource() override;

    double getTime() override;
    // Null once the desktop is gone.
    CEDesktop* getDesktop() const;

private:
    qel_refptr<CEDesktopLink> m_link;
    double m_lastTime = 0.0;
};
