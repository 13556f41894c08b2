// CResourceController: one bitmap container per load mode for one canvas
// back end, the sequence counter of the load queues and the list of live
// generation objects with its progress signal.
//
// The controllers are process-wide and never destroyed, so handles held by
// static objects never see a destroyed container at exit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "resource/BitmapReference.h"

class CResourceController : public ReferenceQelOB {
public:
    explicit CResourceController(CCanvasCreator* creator);
    ~CResourceController() override;

    // Modes 0..5 through the container of that mode; null for other modes.
    virtual CBitmapReference* getBitmap(int mode, const CQelString& name, const CQelString& secondName, bool lazy);
    // Detaches the handle from the containers of modes 1 to 5.
    virtual void detach(CResourceReference* reference);

    // The container of a load mode 0..5, null otherwise.
    CBitmapContainer* getContainer(int mode);
    void addContainer(CResourceContainer* container);
    int getTotalSize();
    uint32_t nextSequenceNumber() { return ++m_sequence; }
    void abortGenerators();
    // Sums the progress of the generation objects and emits it; (0, -1)
    // without any. True when there are generation objects.
    bool reportGeneration(bool flag);
    int getGeneratorCount() const { return static_cast<int>(m_generators.size()); }
    CCanvasCreator* getCreator() const { return m_creator.get(); }

    // The progress signal: (done, total).
    std::vector<std::function<void(int32_t*, int32_t*)>> progress;

private:
    friend class CGeneralGenerationClass;

    qel_refptr<CCanvasCreator> m_creator;
    std::vector<qel_refptr<CResourceContainer>> m_registered;
    // Modes 1, 2, 4, 3, 0, 5 and a second mode-1 container nobody selects.
    qel_refptr<CBitmapContainer> m_containers[7];
    uint32_t m_sequence = 0;
    std::vector<CGeneralGenerationClass*> m_generators;
};

// The OpenGL back end's controller. Unless a GL creator was registered
// before its first call (the platform's start-up does that, and the GL test
// window when it opens), its bitmaps are made by the software back end, and
// the OpenGL canvas cannot bind them.
CResourceController* getGLResourceController();
// Registers the creator of the OpenGL back end; only before the first call
// of getGLResourceController. A later registration before that call replaces
// the earlier creator and releases it; the same creator again changes
// nothing. False when it came too late; a late creator of another kind than
// the controller's is logged.
bool registerGLResourceCreator(CCanvasCreator* creator);
CResourceController* getBinResourceController();
// The controller of the creator's back end, null for any other creator.
CResourceController* getResourceControllerFor(CCanvasCreator* creator);
