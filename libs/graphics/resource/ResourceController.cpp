#include "resource/ResourceController.h"

#include <typeinfo>

#include "core/Log.h"
#include "software/BinCanvas.h"

namespace {

constexpr int kContainerModes[7] = {1, 2, 4, 3, 0, 5, 1};

CCanvasCreator*& glCreatorSlot()
{
    static CCanvasCreator* creator = nullptr;
    return creator;
}

bool& glControllerMade()
{
    static bool made = false;
    return made;
}

} // namespace

CResourceController::CResourceController(CCanvasCreator* creator) : m_creator(creator)
{
    for (int i = 0; i < 7; ++i)
        m_containers[i] = new CBitmapContainer(kContainerModes[i], creator);
}

CResourceController::~CResourceController()
{
    for (auto& c : m_containers)
        c = nullptr;
    m_registered.clear();
}

CBitmapContainer* CResourceController::getContainer(int mode)
{
    for (int i = 0; i < 6; ++i)
        if (kContainerModes[i] == mode)
            return m_containers[i].get();
    return nullptr;
}

CBitmapReference* CResourceController::getBitmap(int mode, const CQelString& name, const CQelString& secondName,
                                                 bool lazy)
{
    CBitmapContainer* c = getContainer(mode);
    return c ? c->getWithSecondName(name, secondName, lazy) : nullptr;
}

void CResourceController::detach(CResourceReference* reference)
{
    for (int mode = 1; mode <= 5; ++mode)
        getContainer(mode)->detach(reference);
}

void CResourceController::addContainer(CResourceContainer* container)
{
    if (container)
        m_registered.emplace_back(container);
}

int CResourceController::getTotalSize()
{
    int total = 0;
    for (auto& c : m_registered)
        total += c->getTotalSize();
    return total;
}

void CResourceController::abortGenerators()
{
    const std::vector<CGeneralGenerationClass*> list = m_generators;
    for (CGeneralGenerationClass* g : list)
        g->abort();
}

bool CResourceController::reportGeneration(bool flag)
{
    int32_t done = 0, total = 1;
    for (CGeneralGenerationClass* g : m_generators) {
        int32_t d = 0, t = 0;
        g->getProgress(flag, d, t);
        done += d;
        total += t;
    }
    const bool any = !m_generators.empty();
    int32_t none = 0, minusOne = -1;
    for (auto& slot : progress) {
        if (any)
            slot(&done, &total);
        else
            slot(&none, &minusOne);
    }
    return any;
}

bool registerGLResourceCreator(CCanvasCreator* creator)
{
    if (glControllerMade()) {
        // Too late: the controller and its pictures are made. A creator of
        // the kind it already has changes nothing; any other would have
        // made different pictures, which is worth saying.
        CCanvasCreator* current = getGLResourceController()->getCreator();
        if (creator && (!current || typeid(*current) != typeid(*creator)))
            qelLogLine("registerGLResourceCreator: the OpenGL back end's pictures were made before its picture "
                       "maker was registered; they stay pictures of the software back end, which the OpenGL "
                       "canvas cannot bind (faces draw black)");
        return false;
    }
    // Before the controller is made the latest creator counts: the one it
    // replaces is released (the platform's start-up may register its own
    // after the test window did), and the same one again changes nothing.
    CCanvasCreator*& slot = glCreatorSlot();
    if (creator == slot)
        return true;
    if (creator)
        creator->incRef(); // lives as long as the controller: for the whole run
    CCanvasCreator* replaced = slot;
    slot = creator;
    if (replaced)
        replaced->decRef();
    return true;
}

CResourceController* getGLResourceController()
{
    // Never destroyed: handles held by static objects keep a valid container.
    static CResourceController* controller = [] {
        glControllerMade() = true;
        CCanvasCreator* creator = glCreatorSlot();
        auto* c = new CResourceController(creator ? creator : static_cast<CCanvasCreator*>(new CBinCreator()));
        c->incRef();
        return c;
    }();
    return controller;
}

CResourceController* getBinResourceController()
{
    static CResourceController* controller = [] {
        auto* c = new CResourceController(new CBinCreator());
        c->incRef();
        return c;
    }();
    return controller;
}

CResourceController* getResourceControllerFor(CCanvasCreator* creator)
{
    if (!creator)
        return nullptr;
    if (glCreatorSlot() && creator == glCreatorSlot())
        return getGLResourceController();
    if (getGLResourceController()->getCreator() == creator)
        return getGLResourceController();
    if (dynamic_cast<CBinCreator*>(creator))
        return getBinResourceController();
    return nullptr;
}
