#include "platform/Platform.h"

void CQelComputer::captureMouse()
{
    if (++m_captureCount == 1)
        onMouseCaptureChanged(true);
}

void CQelComputer::releaseMouse()
{
    // An unmatched release must not leave the counter negative: a negative
    // counter would read as captured and keep the pointer grabbed for good.
    if (m_captureCount <= 0)
        return;
    if (--m_captureCount == 0)
        onMouseCaptureChanged(false);
}
