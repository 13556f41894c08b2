// CBaseLogging: the interface of the frame logs (the HTML frame log of the
// canvas implements it). The base logs nothing.
#pragma once

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CBaseLogging : public ReferenceQelOB {
public:
    virtual int getFrameCount() { return 0; }
    virtual void newFrame() {}
    virtual void finish() {}
    virtual void addSection(const CQelString& title, const CQelString& text) {}
    virtual void addPlayer(const CVector3& a, const CVector3& b) {}
    // kind names the part of the system that sends the message.
    virtual void addMessage(const CQelString& text, int reserved, int kind) {}
    // Records an image of the given region; returns what was read back.
    virtual CVector4 addImage(const CQelString& caption, const CVector3& position, int number, int width,
                              int height, int kind)
    {
        return CVector4(0, 0, 0, 0);
    }
};
