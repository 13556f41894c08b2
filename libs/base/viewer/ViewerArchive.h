// Saving and loading a viewer with everything it reaches as one document
// node (XML or binary node document). This is the way to read viewer
// documents that come from outside: the read context holds every object it
// creates until the whole document is read and its references are resolved,
// so an object that a damaged document leaves unattached is released at the
// end instead of being lost, and no object is released while the reader may
// still fill one of its fields.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "io/ObjectArchive.h"
#include "viewer/Viewer.h"

class CViewerReadInfo : public CReadInfo {
public:
    // The first object read under a code is the one references reach;
    // every counted object is held whatever its code.
    void registerObject(CQelOB* object, const SCode& code) override;
    const std::vector<qel_refptr<ReferenceQelOB>>& getReadObjects() const { return m_held; }

private:
    std::vector<qel_refptr<ReferenceQelOB>> m_held;
};

// Writes the viewer with its type code into the node; 0.
int saveViewerToNode(CXNode* node, BaseViewer* viewer);
// 0 with *result set; 1003 when the node holds no object or one that is not
// a viewer; 1008 (XDOC_DAMAGED) when the document could not be read (a read
// error such as an unknown class description or a damaged connection
// record, logged). *result is null after a failure. A context may be given
// to inspect what was read; a new one is used otherwise.
int loadViewerFromNode(CXNode* node, qel_refptr<BaseViewer>* result, CViewerReadInfo* context = nullptr);
