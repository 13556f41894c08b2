/*
 * Saves a viewer through the general object writer; loading runs the general reader with a context
 * that collects counted objects, then accepts the root only if it is a viewer.
 */
#include "viewer/ViewerArchive.h"

void CViewerReadInfo::registerObject(CQelOB* object, const SCode& code)
{
    CReadInfo::registerObject(object, code);
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object))
        m_held.emplace_back(counted);
}

int saveViewerToNode(CXNode* node, BaseViewer* viewer) { return saveObjectToNode(node, viewer); }

int loadViewerFromNode(CXNode* node, qel_refptr<BaseViewer>* result, CViewerReadInfo* context)
{
    *result = nullptr;
    // A context created here ends with this function and drops its references; the viewer outlives
    // it because *result takes its own first.
    qel_refptr<CViewerReadInfo> info(context ? context : new CViewerReadInfo());
    CQelOB* object = nullptr;
    const int code = readRootObject(node, info.get(), nullptr, &object);
    if (code != 0)
        return code;
    // A null root also gives 1003: both casts yield null, and deleting null does nothing.
    auto* viewer = dynamic_cast<BaseViewer*>(object);
    if (!viewer) {
        // Held by the context when it is counted; anything else is ours.
        if (!dynamic_cast<ReferenceQelOB*>(object))
            delete object;
        return 1003;
    }
    *result = viewer;
    return 0;
}
