/*
 * Serves a structure of a single cell: both walks ignore position, planes and flags and make one
 * callback with that cell, so any selection is left to the callback. A paint pass goes to the
 * owner, or nowhere while no owner is set.
 */
#include "scene/Structure.h"

#include "scene/SceneCore.h"

namespace scenemanager {

std::vector<BaseView*>* ChildElement::viewsOfKind(int32_t kind)
{
    if (kind == 0)
        return &lightViews;
    if (kind == 1)
        return &kindOneViews;
    return nullptr;
}

void SceneManagerStructure::paintPass(int32_t stage, int32_t flags, ReferenceQelOB* object)
{
    if (m_owner)
        m_owner->paint(stage, flags, object);
}

namespace {
// Both corners are the same point, so the box has no size and tells a callback nothing about where
// the cell lies.
constexpr CBox kSingleCellBox(-1e10f, -1e10f, -1e10f, -1e10f, -1e10f, -1e10f);
}

void SimpleSceneManagerStructure::walkVisible(const CVector3& /*position*/, const PlaneList& /*planes*/,
                                              StructureCallback callback, void* user, int /*flags*/)
{
    if (callback)
        callback(m_owner, &m_cell, user, 3, kSingleCellBox, nullptr, 0);
}

void SimpleSceneManagerStructure::query(const CVector3& /*position*/, const PlaneList& /*planes*/,
                                        StructureCallback callback, void* user, int /*flags*/)
{
    if (callback)
        callback(m_owner, &m_cell, user, 3, kSingleCellBox, nullptr, 0);
}

CBox SimpleSceneManagerStructure::getExtent() const { return CBox(-1e7f, -1e7f, -1e7f, 1e7f, 1e7f, 1e7f); }

int SimpleSceneManagerStructure::getCellAt(const CVector3& /*position*/, ChildElement** out, int capacity)
{
    // Without room for one entry nothing is written, and the 0 returned tells the caller so.
    if (!out || capacity < 1)
        return 0;
    out[0] = &m_cell;
    return 1;
}

} // namespace scenemanager
