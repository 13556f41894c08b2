// The target boxes of the voxel tool: which voxels a use or a preview
// changes, found from the ray hit.
#include <algorithm>
#include <cmath>
#include <string>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/PaintBox.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/VoxelMeshModul.h"
#include "voxeltool/VoxelModul.h"

namespace QelGame {

namespace voxelmodul_target {

// Integer division in C++ truncates toward zero, so the result is lowered by one when there is a
// remainder and the signs differ: floorDiv(-1, 4) is 0 - 1 = -1, while floorDiv(7, 4) stays 1. b
// must not be 0.
int floorDiv(int a, int b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// Rounding down rather than toward zero keeps the grid even across the origin: with step 2, 3
// becomes 2 and -3 becomes -4. A step of 0 or less leaves the coordinate alone, which also keeps
// floorDiv from dividing by zero.
int snapDown(int a, int step) { return step > 0 ? floorDiv(a, step) * step : a; }

CIVector3 snapDown(const CIVector3& v, const CIVector3& step)
{
    return CIVector3(snapDown(v.x, step.x), snapDown(v.y, step.y), snapDown(v.z, step.z));
}

// Box maxima are exclusive, so a single voxel spans v to v + 1.
CIntBox unitBox(const CIVector3& v) { return CIntBox(v.x, v.y, v.z, v.x + 1, v.y + 1, v.z + 1); }

CIntBox movedBy(const CIntBox& box, const CIVector3& d) { return CIntBox(box.m_min.add(d), box.m_max.add(d)); }

// The smallest box holding the voxels.
CIntBox boundsOf(const CIVector3& a, const CIVector3& b)
{
    // Both voxels belong to the box, in whichever order they come; the + 1 turns the larger
    // coordinate into the exclusive maximum. Voxels at x 5 and x 2 give the range 2 to 6.
    return CIntBox(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::max(a.x, b.x) + 1,
                   std::max(a.y, b.y) + 1, std::max(a.z, b.z) + 1);
}

CIVector3 clickVoxel(const COneVoxelClickPoint* point) { return CIVector3(point->x, point->y, point->z); }

int roundToInt(float v) { return static_cast<int>(std::lround(v)); }

} // namespace voxelmodul_target

using namespace voxelmodul_target;

namespace {

// The brushes by pen state: the name the HUD shows and the box it makes
// (x by y by z voxels), which the name describes.
struct Brush {
    const char16_t* name;
    int x, y, z;
};
// The index in this table is the pen state, so the order must stay in step with the values the pen
// state source yields. Name and sizes are separate entries and have to be changed together.
constexpr Brush kBrushes[] = {{u"1x1x1", 1, 1, 1}, {u"2x2x2", 2, 2, 2}, {u"4x4x4", 4, 4, 4},
                              {u"2x2x1", 2, 2, 1}, {u"2x1x2", 2, 1, 2}, {u"4x4x1", 4, 4, 1},
                              {u"4x1x4", 4, 1, 4}, {u"1x2x1", 1, 2, 1}, {u"1x4x1", 1, 4, 1}};
constexpr int kBrushCount = int(sizeof(kBrushes) / sizeof(kBrushes[0]));

} // namespace

void VoxelModul::getBrushNames(std::vector<CQelString>& list, bool blank)
{
    for (const Brush& brush : kBrushes)
        list.push_back(blank ? CQelString() : CQelString(brush.name));
}

CQelString VoxelModul::brushName(int penState)
{
    return penState >= 0 && penState < kBrushCount ? CQelString(kBrushes[penState].name) : CQelString();
}

CIVector3 VoxelModul::brushSize(int penState)
{
    // The fallback keeps the size positive for a pen state outside the table, so a caller can use
    // it as a snapping step.
    if (penState < 0 || penState >= kBrushCount)
        return CIVector3(1, 1, 1);
    const Brush& brush = kBrushes[penState];
    return CIVector3(brush.x, brush.y, brush.z);
}

bool VoxelModul::getObjectTargetBox(Entity* entity, Hit& hit, SVoxelTarget& out, bool showMessages,
                                    bool hasObject)
{
    // The caller has no shape parameters, so a local set is filled and dropped; the facing and
    // direction computed for it are lost on return.
    SShapeToolParams params;
    return getTargetBox(entity, hit, out, showMessages, hasObject, params);
}

// Tries the cases from the most special to the plainest, and the first that fits decides: entity
// hit, placement rule, object to place, object to collect, single voxel, shape generator, brush.
// On false, out may already be partly filled, so its box must not be used.
bool VoxelModul::getTargetBox(Entity* entity, Hit& hit, SVoxelTarget& out, bool showMessages, bool hasObject,
                              SShapeToolParams& params)
{
    out.orientation = -1;
    out.margin = 0;
    Server* server = entity ? dynamic_cast<Server*>(entity->getServer()) : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (!net)
        return false;
    // Returns false in each case, so a refusal can be written as one return statement whether or
    // not the message is shown.
    auto say = [&](const char16_t* text) {
        if (showMessages)
            message(entity, text);
        return false;
    };
    const bool P = getPlaceModeValue(entity);
    const bool S = getPlaceSingleValue(entity);

    // An entity hit without a voxel: only a placed object to collect.
    if (hit.voxelOrientation == -1) {
        // An orientation of -1 marks a hit that carries no voxel. Only a hit entity with a voxel
        // mesh passes, and only when not in place mode.
        auto* hitClass = hit.hitEntity ? dynamic_cast<GameEntity*>(hit.hitEntity->getEntityClass()) : nullptr;
        VoxelMeshModul* mesh = hitClass ? hitClass->getVoxelMeshModul() : nullptr;
        if (!mesh || P)
            return say(u"Cannot build on an object");
        out.box = mesh->getWorldBox(hit.hitEntity);
        // The caller's hit is changed here: from now on its voxel is the minimum corner of the
        // object's box.
        hit.voxel = out.box.m_min;
        out.margin = mesh->getExpandBox();
        out.boxCopy = out.box;
        return true;
    }

    // An object with a placement rule: the rule decides everything.
    if (m_placeObject && m_placeObject->getPlaceMode()) {
        // This branch comes before the lock and surface tests below, so neither is made for the
        // rule; it gets the raw hit and answers for the whole placement. Its results are copied
        // even when it reports no success.
        SPlaceRequest request;
        request.user = entity;
        request.hitEntity = hit.hitEntity;
        request.rayOrigin = hit.origin;
        request.rayDirection = hit.direction;
        request.hitPoint = hit.position;
        request.hitNormal = hit.normal;
        request.hitVoxel = hit.voxel;
        request.voxelOrientation = hit.voxelOrientation;
        request.distance = hit.distance;
        request.materialId = hit.result ? hit.result->materialId : 0;
        request.showMessages = showMessages;
        request.hasMesh = hasObject;
        request.paintBox = getPaintBox(entity);
        request.meshModul = m_placeObject;
        SPlaceResult result;
        m_placeObject->getPlaceMode()->findPlace(request, result);
        out.box = result.objectBox;
        out.boxCopy = result.supportBox;
        out.voxel = result.voxel;
        out.flags = result.boxFlags;
        out.orientation = result.orientation;
        return result.success;
    }

    // The hit voxel.
    if (net->isLocked(unitBox(hit.voxel)))
        return say(u"The engine has locked this area");
    {
        // The container is given the hit voxel as its origin, so the single cell read into it can
        // be fetched by its world position.
        qel_refptr<Array3DYContainer<TOstrelData>> one(new Array3DYContainer<TOstrelData>());
        one->m_origin = hit.voxel;
        one->m_array.setSize(1, 1, 1);
        net->getVoxelArray(unitBox(hit.voxel), CIVector3(), *one);
        out.voxel = one->getData(hit.voxel);
    }
    COstrelController* controller = net->getVoxelController();
    COstrelInfo* info = controller ? controller->getBlockInfo(int32_t(out.voxel.getType())) : nullptr;

    // The face that was hit.
    const float length = hit.normal.length();
    // Written as a negated comparison so that a NaN length is refused too. Lengths between about
    // 0.9 and 1.1 pass, which leaves room for rounding errors in the normal.
    if (!(std::fabs(length - 1.0f) < 0.1f))
        return say(u"Cannot determine surface direction");
    const CIVector3 n(roundToInt(hit.normal.x), roundToInt(hit.normal.y), roundToInt(hit.normal.z));

    // Placing aims at the neighbour in front of the face, digging at the hit voxel itself. A hit
    // on the top of (5, 3, 2) with normal (0, 1, 0) gives (5, 4, 2) when placing.
    const CIVector3 t = P ? hit.voxel.add(n) : hit.voxel;
    const int pen = getPenStateValue(entity);

    // Facing and direction for the shape generators.
    const float horizontal = std::sqrt(hit.direction.x * hit.direction.x + hit.direction.z * hit.direction.z);
    // When the view is almost straight up or down there is no usable horizontal part, so the
    // facing of the direction (1, 0) stands in.
    params.facing = horizontal < 0.001f ? facingIndex(1.0f, 0.0f) : facingIndex(hit.direction.x, hit.direction.z);
    const float full = hit.direction.length();
    // A near-zero direction is passed on as it is, to avoid dividing by its length.
    params.direction = full >= 0.00001f ? hit.direction * (1.0f / full) : hit.direction;

    if (m_placeObject) {
        if (!objectTargetBox(entity, hit, out, showMessages, hasObject, t, n))
            return false;
        out.boxCopy = out.box;
        return true;
    }

    // A placed object to collect.
    if (!P && info && info->objectVoxel) {
        // The server is known to exist here, since net was obtained through it. The lookup can
        // come back empty although the voxel is marked as part of an object; the use is then
        // refused.
        Entity* object = server->ostrel_searchInVoxelStructure(hit.voxel);
        if (!object)
            return say(u"The object is not completely loaded");
        auto* objectClass = dynamic_cast<GameEntity*>(object->getEntityClass());
        VoxelMeshModul* mesh = objectClass ? objectClass->getVoxelMeshModul() : nullptr;
        out.box = mesh ? mesh->getWorldBox(object) : unitBox(hit.voxel);
        out.margin = mesh ? mesh->getExpandBox() : 0.0f;
        out.boxCopy = out.box;
        return true;
    }

    if (S) {
        out.box = unitBox(t);
    } else if (auto* block = dynamic_cast<CBlockShapeGenerator*>(params.generator)) {
        // The casts also sort out a missing generator: a dynamic_cast of null yields null, so the
        // chain falls through to the plain brush.
        params.state = block->getState(pen, 10);
        const CIntBox b = block->getBox(params.state, params.facing);
        params.gridStep = block->getGridStep(params.state, params.facing);
        // The generator's box is relative to the target. Only its minimum is snapped to the grid,
        // and the size is added afterwards, so snapping never changes the size.
        const CIVector3 m = snapDown(t.add(b.m_min), params.gridStep);
        out.box = CIntBox(m, m.add(b.m_max.sub(b.m_min)));
        block->adjustBox(entity, out.box);
    } else if (auto* twoLine = dynamic_cast<CTwoLineGenerator*>(params.generator)) {
        CPaintBox* paint = getPaintBox(entity);
        if (paint && paint->getClickPointCount() > 0) {
            // The first click is one corner and the snapped current target the other; the
            // generator then works on these bounds. Before the first click a single voxel is
            // shown.
            out.box = boundsOf(clickVoxel(paint->getClickPoint(0)), snapDown(t, params.gridStep));
            twoLine->getBox(out.box, params);
        } else {
            out.box = unitBox(t);
        }
    } else if (auto* polyLine = dynamic_cast<CPolyLineGenerator*>(params.generator)) {
        CPaintBox* paint = getPaintBox(entity);
        if (paint && paint->getClickPointCount() > 0) {
            // The bounds cover the stored clicks only. The current target is not added here; it
            // matters only for the single voxel used while there are no clicks.
            out.box = unitBox(clickVoxel(paint->getClickPoint(0)));
            for (size_t i = 1; i < paint->getClickPointCount(); ++i) {
                const CIVector3 v = clickVoxel(paint->getClickPoint(i));
                out.box.m_min = CIVector3(std::min(out.box.m_min.x, v.x), std::min(out.box.m_min.y, v.y),
                                          std::min(out.box.m_min.z, v.z));
                out.box.m_max = CIVector3(std::max(out.box.m_max.x, v.x + 1), std::max(out.box.m_max.y, v.y + 1),
                                          std::max(out.box.m_max.z, v.z + 1));
            }
            polyLine->getBox(out.box, params);
        } else {
            out.box = unitBox(t);
        }
    } else {
        const CIVector3 size = brushSize(pen);
        // The brush size doubles as its grid, so brushes tile without overlapping. With pen state
        // 5 (4 x 4 x 1) and t (-1, 6, 3) the minimum is (-4, 4, 3) and the box ends at (0, 8, 4).
        const CIVector3 m = snapDown(t, size);
        out.box = CIntBox(m, m.add(size));
    }
    out.boxCopy = out.box;
    return true;
}

// Finds the lowest free height for the object, from the target up to four voxels above it. The
// entity must have a server with a net system, which getTargetBox has checked before calling.
bool VoxelModul::objectTargetBox(Entity* entity, Hit& hit, SVoxelTarget& out, bool showMessages, bool hasObject,
                                 const CIVector3& target, const CIVector3& normal)
{
    NetSystem* net = entity->getServer()->getNetSystem();
    auto say = [&](const char16_t* text) {
        if (showMessages)
            message(entity, text);
        return false;
    };
    // Only orientation type 1 turns with the holder's view; other types use orientation 0.
    const int index =
        m_placeObject->getOrientationType() == 1 ? facingIndex(hit.direction.x, hit.direction.z) : 0;
    VoxelMeshBoxOrientation* orientation = m_placeObject->getOrientation(index);
    if (!orientation) {
        qelLogLine("VoxelModul: the object has no orientation " + std::to_string(index));
        return false;
    }
    CIntBox box = movedBy(orientation->getBoundingBox(), target);
    if (net->isLocked(box))
        return say(u"The engine has locked this area");
    // Subtracting the bounding box minimum gives back the target, so this is the target plus the
    // orientation's own origin.
    const CIVector3 origin = box.m_min.sub(orientation->getBoundingBox().m_min).add(orientation->getOrigin());
    // A normal pointing down means the underside of a voxel was hit.
    if (normal.y == -1 && hasObject)
        return say(u"You can only place this on the ground.");

    // The layer beneath and up to four layers above, read once.
    CIntBox search = box;
    // The layer beneath is read as well, so that the ground test has it in the same array.
    search.m_min.y -= 1;
    int raises = 0;
    // Stops at the first locked layer, and raises then holds the number of layers gained. If the
    // second layer up is locked, raises is 1 and the heights 0 and 1 are tried.
    for (; raises < 4; ++raises) {
        CIntBox raised = search;
        raised.m_max.y += 1;
        if (net->isLocked(raised))
            break;
        search = raised;
    }
    qel_refptr<Array3DYContainer<TOstrelData>> voxels(new Array3DYContainer<TOstrelData>());
    voxels->m_origin = search.m_min;
    if (!voxels->m_array.setSizeChecked(search.width(), search.height(), search.depth())) {
        qelLogLine("VoxelModul: the object's search box is too large");
        return false;
    }
    net->getVoxelArray(search, CIVector3(), *voxels);

    int height = -1;
    for (int i = 0; i <= raises; ++i) {
        const CIVector3 at = origin.add(CIVector3(0, i, 0));
        if (!m_placeObject->isPlaceFree(entity, at, index, voxels.get()))
            continue;
        // The ground is tested only at the first free height; if it fails there, the search ends
        // instead of going higher. Calls without messages skip this test.
        if (showMessages && hasObject && !m_placeObject->hasFlatGround(entity, at, index, voxels.get()))
            return say(u"You can only place this on flat ground.\nCraft for example planks and place them on the "
                       u"ground.");
        height = i;
        break;
    }
    if (height < 0)
        return say(u"No free place. You or other objects are in my way. Can't build.");
    box = movedBy(box, CIVector3(0, height, 0));
    if (net->isLocked(box))
        return say(u"The engine has locked this area");
    out.box = box;
    out.orientation = index;
    return true;
}

} // namespace QelGame
