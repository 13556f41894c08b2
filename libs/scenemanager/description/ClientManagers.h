// What the description builds need of the client side: its model and
// skeleton cache (BaseMeshManager) and the factory of shared runtime objects
// that entity classes ask for (CDescriptionObjectFactory). The client
// implements both.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CAnimationManager;
class CCollisionDesc;
class CCollisionSystem;
class CTraceController;
class CTraceControllerDesc;

class BaseMeshManager {
public:
    virtual ~BaseMeshManager() = default;
    struct SClip {
        CAnimationManager* clip = nullptr;
        // Keeps the cached file that holds the clip and its skeleton alive
        // while held, also after the cache has dropped the file.
        qel_refptr<ReferenceQelOB> keeper;
    };
    // The clip of that name in the skeleton file; no clip when there is none.
    virtual SClip findAnimation(const CQelString& skeletonFile, const CQelString& clipName) = 0;
};

class CDescriptionObjectFactory {
public:
    virtual ~CDescriptionObjectFactory() = default;
    // The shared runtime objects of a description; the answer carries no
    // reference of the caller (it takes its own).
    virtual CTraceController* createTraceController(CTraceControllerDesc* description) = 0;
    virtual CCollisionSystem* createCollisionSystem(CCollisionDesc* description) = 0;
};
