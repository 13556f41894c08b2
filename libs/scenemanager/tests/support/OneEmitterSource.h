// A particle source over one emitter: the controller's access walks one
// place, which gives the emitter, then ends.
#pragma once

#include "core/RefPtr.h"
#include "particles/ParticleController.h"

namespace scenetest {

class OneEmitterSource : public CParticleAccess {
public:
    explicit OneEmitterSource(CEmitter* e) : emitter(e) {}
    bool atEnd() override { return done; }
    CEmitter* getEmitter() override { return done ? nullptr : emitter.get(); }
    void next() override { done = true; }
    void reset() override { done = false; }

    qel_refptr<CEmitter> emitter;
    bool done = false;
};

} // namespace scenetest
