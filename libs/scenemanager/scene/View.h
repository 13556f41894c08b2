// A view: a volume registered in the cells of the structure, with a callback
// (the shaders' SceneView::onChanged) that is told about geometry added,
// moved or removed inside it. Kind 0 views are the render mode's lights,
// kind 1 views serve other listeners; views of other kinds are never listed
// in cells. SceneView::spatial is the enabled flag: only enabled views are
// registered.
//
// Life cycle: created (listed, not registered) -> given a volume (dirty) ->
// registered at the next paint (SceneCore::registerDirtyViews) -> withdrawn
// from the cells and dirty again on every volume change -> destroyed by
// SceneCore::withdrawView or SceneCore::clearViews.
#pragma once

#include <cstdint>

#include "math/Box.h"
#include "math/Vector.h"
#include "scene/Planes.h"
#include "shader/forward/SceneManager.h"

namespace scenemanager {

class BaseView : public SceneView {
public:
    explicit BaseView(int32_t viewKind) { kind = viewKind; }

    bool isEnabled() const { return spatial; }

    CVector3 position{0.0f, 0.0f, 0.0f};
    int32_t mask = -1;
    PlaneList planes;
    bool registered = false;
    int32_t dirtyIndex = -1; // position in the dirty list, -1 when not in it
    int32_t listIndex = -1;  // position in the list of all views
    uint32_t passStamp = 0;
    uint32_t notifyStamp = 0;
    bool boxMode = false;
    CBox box;
};

} // namespace scenemanager
