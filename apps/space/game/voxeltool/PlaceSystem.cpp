/*
 * Finds where a mesh object can stand next to a hit voxel. Both findPlace overrides turn their
 * settings into PlaceRules and share placeObject, which picks an orientation, builds the object
 * box and the support layer behind it, and refuses faces the kind does not accept. It then reads
 * the voxels once and steps outwards along the hit normal until the mesh module reports a free
 * place. isFlatSurface finally judges the support layer from that same read. The result counts as
 * a place only when success is true; a refusal may already have written objectBox.
 */
#include "voxeltool/PlaceSystem.h"

#include <cmath>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "text/Translation.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/PaintBox.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

// Quarter turn of a horizontal direction: 0 for -x, 1 for +z, 2 for +x, 3 for -z. A direction that
// is almost vertical has no usable x and z part and answers 0.
int facingIndex(float dx, float dz)
{
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len < 0.0001f)
        return 0;
    dx /= len;
    dz /= len;
    // Slightly below the square root of one half (0.70711), so an exact diagonal still passes a
    // test and the order decides: (1, 1) gives 1, (-1, 1) gives 0 and (-1, -1) gives 3. What
    // passes none of the tests points to +x.
    constexpr float T = 0.7061068f;
    if (-dz >= T)
        return 3;
    if (-dx >= T)
        return 0;
    if (dz >= T)
        return 1;
    return 2;
}

void CPlaceSystem::findPlace(const SPlaceRequest& /*request*/, SPlaceResult& /*result*/) {}

uint32_t CPlaceGroundCeil::turnBoxFlags(uint32_t boxFlags, int index)
{
    // Rotates the low four bits left by 3 - index and keeps the higher bits. Flags 1 with index 2
    // give 2; flags 8 with index 0 give 64, whose overflow comes back as 4. Index 3 changes
    // nothing.
    const int s = 3 - (index & 3);
    const uint32_t v = (boxFlags & 15u) << s;
    return (v & 15u) | (v >> 4) | (boxFlags & ~15u);
}

namespace {

// What tells the two kinds apart.
struct PlaceRules {
    bool wall = false;
    int32_t addToOrientation = 0;
    bool ground = true;
    bool ceil = false;
    bool flatSurface = true;
};

void refuse(const SPlaceRequest& request, SPlaceResult& result, const char16_t* text)
{
    result.success = false;
    if (request.showMessages && request.user)
        request.user->sendMessageString(0, 0, CLanguageSystem::getInstance()->translate(CQelString(text)));
}

int roundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

// The offset that centres the bounds a0..a1 on the hit voxel.
int centreOffset(int a0, int a1)
{
    // The shift rounds down for negative sums too, so equal sizes are centred alike: 0..3 gets -1
    // and -3..0 gets 2, both ending at -1..2. An even size reaches further to the low side: 0..2
    // becomes -1..1.
    const int c = (a0 + a1) >> 1;
    return -c - (a0 > c ? 1 : 0);
}

void moveBy(CIntBox& box, const CIVector3& d) { box.move(d.x, d.y, d.z); }

// The layer one voxel thick beside the box opposite to the normal, on the
// first axis the normal has; empty for the zero normal.
CIntBox supportLayer(const CIntBox& box, const CIVector3& n)
{
    // Box maxima are exclusive: for a normal of +y the layer is min.y - 1, below the box, and for
    // -y it starts at max.y, directly above it.
    CIntBox layer = box;
    if (n.x != 0) {
        layer.m_min.x = n.x > 0 ? box.m_min.x - 1 : box.m_max.x;
        layer.m_max.x = layer.m_min.x + 1;
    } else if (n.y != 0) {
        layer.m_min.y = n.y > 0 ? box.m_min.y - 1 : box.m_max.y;
        layer.m_max.y = layer.m_min.y + 1;
    } else if (n.z != 0) {
        layer.m_min.z = n.z > 0 ? box.m_min.z - 1 : box.m_max.z;
        layer.m_max.z = layer.m_min.z + 1;
    } else {
        layer.m_max = layer.m_min;
    }
    return layer;
}

// One growth of the box outwards along the normal.
CIntBox grownAlong(CIntBox box, const CIVector3& n)
{
    // Only the side the normal points to moves, so the result still contains the old box. Unlike
    // in supportLayer, z is handled in addition to x or y.
    if (n.x != 0) {
        if (n.x < 0)
            box.m_min.x -= -n.x;
        else
            box.m_max.x += n.x;
    } else if (n.y < 0) {
        box.m_min.y -= -n.y;
    } else if (n.y > 0) {
        box.m_max.y += n.y;
    }
    if (n.z < 0)
        box.m_min.z -= -n.z;
    else if (n.z > 0)
        box.m_max.z += n.z;
    return box;
}

void placeObject(const PlaceRules& rules, const SPlaceRequest& request, SPlaceResult& result)
{
    VoxelMeshModul* mesh = request.meshModul;
    Entity* user = request.user;
    ServerCore* server = user ? user->getServer() : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (!mesh || !net) {
        result.success = false;
        return;
    }

    // Orientation from the hit face (walls) or the view (ground and ceiling).
    int f = 0;
    // Other orientation types start from 0, so only the kind's added turn counts for them.
    if (mesh->getOrientationType() == 1)
        f = rules.wall ? facingIndex(request.hitNormal.x, request.hitNormal.z)
                       : facingIndex(request.rayDirection.x, request.rayDirection.z);
    // The second modulo keeps a negative sum in 0 .. 3: 0 with an added -1 gives 3.
    const int index = ((f + rules.addToOrientation) % 4 + 4) % 4;
    VoxelMeshBoxOrientation* orientation = mesh->getOrientation(index);
    if (!orientation) {
        qelLogLine("findPlace: the object has no orientation " + std::to_string(index) + " of " +
                   std::to_string(mesh->getOrientationCount()));
        result.success = false;
        return;
    }
    const CIntBox B = orientation->getBoundingBox();
    // Rounding turns the normal into a voxel step; components below one half become 0.
    const CIVector3 n(roundHalfAway(request.hitNormal.x), roundHalfAway(request.hitNormal.y),
                      roundHalfAway(request.hitNormal.z));
    const CIVector3 p = request.hitVoxel;

    // The object box around the hit voxel.
    const int offX = centreOffset(B.m_min.x, B.m_max.x);
    const int offZ = centreOffset(B.m_min.z, B.m_max.z);
    CIntBox box(p.x + B.m_min.x + offX, 0, p.z + B.m_min.z + offZ, p.x + B.m_max.x + offX, 0,
                p.z + B.m_max.z + offZ);
    if (rules.wall) {
        const int offY = centreOffset(B.m_min.y, B.m_max.y);
        box.m_min.y = p.y + B.m_min.y + offY;
        box.m_max.y = p.y + B.m_max.y + offY;
        // Slides the centred box to the hit face. For +x it starts at p.x and its support is p.x -
        // 1; for -x it ends at p.x, so the hit voxel's layer itself is the support. The z axis
        // works alike.
        if (n.y == 0) {
            if (n.x < 0)
                box.move(-(offX + B.m_max.x), 0, 0);
            else if (n.x > 0)
                box.move(-(B.m_min.x + offX), 0, 0);
            else if (n.z < 0)
                box.move(0, 0, -(offZ + B.m_max.z));
            else if (n.z > 0)
                box.move(0, 0, -(B.m_min.z + offZ));
        }
    } else {
        // Height shift by face. With bounds 0..3, a floor hit gives p.y .. p.y + 3 and a ceiling
        // hit s = -2, thus p.y - 2 .. p.y + 1. The centred third case only fills objectBox, since
        // a wall hit is refused below.
        int s = n.y == 1 ? 0 : n.y == -1 ? B.m_min.y - B.m_max.y + 1 : -((B.m_min.y + B.m_max.y) >> 1);
        if (B.m_min.y + s > 0)
            --s;
        box.m_min.y = p.y + B.m_min.y + s;
        box.m_max.y = p.y + B.m_max.y + s;
    }

    CIntBox support = supportLayer(box, n);
    CIntBox lock = box;
    // The support is empty for a zero normal and then must not widen the range.
    if (support.width() > 0 && support.height() > 0 && support.depth() > 0)
        lock.expand(support);

    // Which faces the kind accepts.
    result.objectBox = box;
    if (rules.wall) {
        if (n.y == 1 || n.y == -1)
            return refuse(request, result, u"You cannot place this object on the ground or on the ceiling");
    } else if (n.y == 1 && !rules.ground) {
        return refuse(request, result, u"You cannot place this object on the ground");
    } else if (n.y == -1 && !rules.ceil) {
        return refuse(request, result, u"You cannot place this object on the ceiling");
    } else if (n.y == 0) {
        return refuse(request, result, u"You cannot place this object on a wall");
    }

    if (net->isLocked(lock))
        return refuse(request, result, u"The engine has locked this area");

    // The candidate depths: at most four growths outwards that are not
    // locked.
    int K = 0;
    // K growths allow K candidates, at 0 .. K - 1 steps from the start. If the first growth is
    // already locked, K is 0 and the request ends as having no free place.
    while (K < 4) {
        const CIntBox grown = grownAlong(lock, n);
        if (net->isLocked(grown))
            break;
        lock = grown;
        ++K;
    }

    // One read for every candidate and the surface test.
    qel_refptr<Array3DYContainer<TOstrelData>> voxels(new Array3DYContainer<TOstrelData>());
    // The origin must match the range read, because later lookups use world voxel coordinates.
    voxels->m_origin = lock.m_min;
    if (!voxels->m_array.setSizeChecked(lock.width(), lock.height(), lock.depth())) {
        qelLogLine("findPlace: the candidate range is too large");
        return refuse(request, result, u"No free place. You or other objects are in my way. Can't build.");
    }
    net->getVoxelArray(lock, CIVector3(), *voxels);

    CIntBox candidate = box;
    CIntBox candidateSupport = support;
    bool found = false;
    for (int k = 0; k < K && !found; ++k) {
        // The mesh module takes the object's origin, not its box corner, so the local minimum is
        // subtracted. Candidate and support move together to stay adjacent.
        if (mesh->isPlaceFree(user, candidate.m_min.sub(B.m_min), index, voxels.get())) {
            found = true;
            break;
        }
        moveBy(candidate, n);
        moveBy(candidateSupport, n);
    }
    if (!found)
        return refuse(request, result, u"No free place. You or other objects are in my way. Can't build.");

    // The preview marker around the taken place.
    if (request.paintBox)
        request.paintBox->paintBox(candidate, CVector4(0.25f, 0.0f, 0.0f, 1.0f), 0.025f);

    if (rules.wall || rules.flatSurface) {
        if (!isFlatSurface(user, server, candidateSupport, n, *voxels))
            return refuse(request, result,
                          rules.wall ? u"You can only place this on a flat surface"
                                     : u"You can only place this on a flat surface.\nCraft for example planks and "
                                       u"place them on the ground.");
    }

    result.objectBox = candidate;
    result.supportBox = candidateSupport;
    result.orientation = index;
    result.success = true;
}

bool holds(const CIntBox& box, const CIVector3& v) { return box.contains(v); }

} // namespace

void CPlaceWall::findPlace(const SPlaceRequest& request, SPlaceResult& result)
{
    PlaceRules rules;
    rules.wall = true;
    rules.addToOrientation = m_addToOrientation;
    placeObject(rules, request, result);
}

void CPlaceGroundCeil::findPlace(const SPlaceRequest& request, SPlaceResult& result)
{
    PlaceRules rules;
    rules.addToOrientation = m_addToOrientation;
    rules.ground = m_ground;
    rules.ceil = m_ceil;
    rules.flatSurface = m_flatSurface;
    placeObject(rules, request, result);
    // The turn depends on the orientation placeObject chose, so it comes after the search and only
    // on success.
    if (result.success && request.meshModul && request.user)
        result.boxFlags = static_cast<int32_t>(turnBoxFlags(m_boxFlags, result.orientation));
}

// True when every support voxel can carry the object on the side given by the normal. Air fails,
// and so does a voxel outside the array, which counts as type 0. An ordinary block passes by its
// type alone; a voxel belonging to a mesh object is judged by that object's boxes. An empty
// support passes.
bool isFlatSurface(Entity* user, ServerCore* server, const CIntBox& support, const CIVector3& normal,
                   const Array3DYContainer<TOstrelData>& voxels)
{
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    const CIntBox inArray = voxels.getBox();
    std::vector<SVoxelWorldBox> seen;
    const auto sideCarries = [&](const SVoxelWorldBox& entry) {
        return entry.solid && entry.solid->isSolid(normal);
    };
    for (int z = support.m_min.z; z < support.m_max.z; ++z)
        for (int x = support.m_min.x; x < support.m_max.x; ++x)
            for (int y = support.m_min.y; y < support.m_max.y; ++y) {
                const CIVector3 v(x, y, z);
                const uint32_t type = inArray.contains(v) ? voxels.getData(v).getType() : 0;
                const COstrelInfo* info = controller ? controller->getBlockInfo(int32_t(type)) : nullptr;
                if (!info || !info->objectVoxel) {
                    if (type == 0)
                        return false;
                    continue;
                }
                // Boxes collected from earlier owners are tested first. One that covers this voxel
                // without a solid side there ends the search.
                for (const SVoxelWorldBox& entry : seen)
                    if (holds(entry.box, v) && !sideCarries(entry))
                        return false;
                if (type == 0)
                    return false;
                // The server is not null here, since the block info came from its net system's
                // controller.
                Entity* owner = server->ostrel_searchInVoxelStructure(v);
                if (!owner)
                    return false;
                GameEntity* cls = dynamic_cast<GameEntity*>(owner->getEntityClass());
                VoxelMeshModul* mesh = cls ? cls->getVoxelMeshModul() : nullptr;
                if (!mesh)
                    continue;
                // Marks where this owner's boxes begin; the earlier ones were tested above. A
                // voxel that no box covers is accepted.
                const size_t first = seen.size();
                mesh->getWorldBoxes(owner, seen);
                for (size_t i = first; i < seen.size(); ++i)
                    if (holds(seen[i].box, v) && !sideCarries(seen[i]))
                        return false;
            }
    (void)user;
    return true;
}

} // namespace QelGame
