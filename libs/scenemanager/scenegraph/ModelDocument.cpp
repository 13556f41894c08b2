/*
 * Turns the nodes of a model document into scene objects and opens model files of the supported
 * kinds. loadModelFile finds and opens the file, sets up the search paths, hands the stream to the
 * loader its extension calls for and then refreshes the group's bounds and scene instances. The
 * node readers each fill a part of a group; readMaterials builds the table that readMesh takes its
 * face materials from, so it has to run first. Joints are read recursively and returned to the
 * caller, while hang-ins are attached directly to the group above the joint.
 */
#include "scenegraph/ModelDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "animation/AnimationManager.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "io/XNode.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"

namespace model_document {
namespace {

// A data property as bytes; false when the node has none.
bool dataOf(CXNode* node, const char16_t* name, std::vector<uint8_t>& out)
{
    out.clear();
    const CQelString key(name);
    if (!node->propExists(key))
        return false;
    void* buffer = nullptr;
    int length = 0;
    if (!node->getPropBinary(key, &buffer, &length)) {
        // getPropBinary hands over an array that is freed here on both paths, so no pointer into
        // it may outlive this function; out holds its own copy.
        delete[] static_cast<unsigned char*>(buffer);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (length > 0)
        out.assign(bytes, bytes + length);
    delete[] static_cast<unsigned char*>(buffer);
    return true;
}

float floatAt(const std::vector<uint8_t>& data, size_t index)
{
    // Copied with memcpy because a float inside a byte block need not be aligned. There is no
    // range check: callers must have tested the block with holds first.
    float f;
    std::memcpy(&f, data.data() + 4 * index, 4);
    return f;
}

uint32_t u32At(const std::vector<uint8_t>& data, size_t index)
{
    // Puts the bytes together from the highest down, so the stored order is little-endian whatever
    // the machine: 01 02 00 00 gives 0x0201 = 513.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | data[4 * index + static_cast<size_t>(i)];
    return v;
}

uint32_t u16At(const std::vector<uint8_t>& data, size_t index)
{
    return static_cast<uint32_t>(data[2 * index]) | (static_cast<uint32_t>(data[2 * index + 1]) << 8);
}

// A block that holds at least count records of size bytes (64-bit product).
bool holds(const std::vector<uint8_t>& data, int64_t count, int64_t size)
{
    // At the limits a weight block needs 2^24 * 64 * 8 = 2^33 bytes, which a 32-bit product could
    // not hold.
    return static_cast<int64_t>(data.size()) >= count * size;
}

void readMatrix(CXNode* node, const char* prefix, CMatrix& out)
{
    out = CMatrix();
    for (int row = 0; row < 4; ++row) {
        // The rows are stored under the prefix and a number, such as "BoneMatrix_0" to
        // "BoneMatrix_3". A row the node lacks keeps its value from the default matrix.
        const CQelString key = fromUtf8(std::string(prefix) + "_" + std::to_string(row));
        out.setRow(row, node->getPropVector4(key, out.getRow(row)));
    }
}

} // namespace

int32_t toMilliseconds(float seconds)
{
    const double ms = static_cast<double>(seconds) * 1000.0;
    // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
    // taken out first. The clamp does the same for large values: 3000000 seconds would be
    // 3000000000 ms and becomes 2147483647.
    if (std::isnan(ms))
        return 0;
    return static_cast<int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0));
}

CQelString contentName(const CQelString& name)
{
    CQelString out;
    return normaliseContentName(name, out) ? out : CQelString();
}

void readCoordinateSystem(CGroup* group, CXNode* node)
{
    if (!group || !node)
        return;
    CCSystem* system = group->getCoordinateSystem();
    if (!system)
        return;
    system->setPosition(node->getPropVector(u"Base_Position", CVector3(0.0f, 0.0f, 0.0f)));
    system->setEulerRotation(node->getPropVector(u"Base_Rotation", CVector3(0.0f, 0.0f, 0.0f)));
    // The default is one, not zero, so that a node without a scale does not collapse the group to
    // a point.
    system->setScale(node->getPropVector(u"Base_Scal", CVector3(1.0f, 1.0f, 1.0f)));
}

bool readMesh(CGroup* group, CXNode* node, const MaterialTable& table)
{
    if (!group || !node)
        return false;
    const int32_t v = node->getPropInt(u"vertices", 0);
    const int32_t influences = node->getPropInt(u"influences", 0);
    const int32_t t = node->getPropInt(u"triangles", 0);
    auto refuse = [&](const char* why) {
        qelLogLine(std::string("Model document: mesh node refused (") + why + ")");
        return false;
    };
    // All checks come before the first change to the group, which is what lets a refused node
    // leave it untouched. The limits also keep the int index arithmetic below in range: 3 * i + 2
    // stays below 3 * 2^24 = 50331648.
    if (v < 0 || v > kMaxVertices || influences < 0 || influences > kMaxInfluences || t < 0 || t > kMaxTriangles)
        return refuse("counts");
    std::vector<uint8_t> positions, normals, weights, uvs, indices;
    const bool hasPositions = dataOf(node, u"vertex_position", positions);
    const bool hasNormals = dataOf(node, u"vertex_normal", normals);
    const bool hasWeights = influences != 0 && dataOf(node, u"vertex_influences", weights);
    const bool hasUVs = dataOf(node, u"vertex_uv", uvs);
    const bool hasIndices = t != 0 && dataOf(node, u"triangles_index", indices);
    // 65536 vertices have 65535 as their highest index, which still fits 16 bits; from 65537 on
    // the indices are stored as 32-bit values.
    const bool wide = v > 65536;
    // A block that is missing altogether is accepted here; only one that is present but too short
    // is refused. Positions and normals take three floats, texture coordinates two, and an
    // influence a weight and a bone of 4 bytes each.
    if ((hasPositions && !holds(positions, v, 12)) || (hasNormals && !holds(normals, v, 12)) ||
        (hasWeights && !holds(weights, int64_t(v) * influences, 8)) || (hasUVs && !holds(uvs, v, 8)))
        return refuse("a vertex block is shorter than its count");
    // Triangles cannot do without indices and texture coordinates, as the face loop reads both
    // unconditionally.
    if (t != 0 && (!hasIndices || !hasUVs || !holds(indices, int64_t(t) * 3, wide ? 4 : 2)))
        return refuse("the triangle blocks are shorter than their count");
    // Later code uses the corners as offsets into the uv block without a further test, so each
    // index is checked here. With v = 0 any triangle is refused.
    for (int64_t i = 0; i < int64_t(t) * 3; ++i)
        if ((wide ? u32At(indices, size_t(i)) : u16At(indices, size_t(i))) >= static_cast<uint32_t>(v))
            return refuse("a triangle names a vertex that does not exist");

    group->setName(node->getPropString(u"name", CQelString()));
    qel_refptr<CVertices> list = group->getVertexList();
    if (!list)
        list = new CVertices(group);
    // Both sizes must be set before the loops below: the first reaches every vertex by index, and
    // the weight loop takes its length from the pair list, which must not exceed the v *
    // influences records checked above.
    list->setVertexCount(v);
    list->setPairsPerVertex(influences);
    for (int32_t i = 0; i < v; ++i) {
        CVertex& vertex = list->vertex(static_cast<uint32_t>(i));
        if (hasPositions)
            vertex.position = CVector3(floatAt(positions, 3 * i), floatAt(positions, 3 * i + 1), floatAt(positions, 3 * i + 2));
        if (hasNormals)
            vertex.normal = CVector3(floatAt(normals, 3 * i), floatAt(normals, 3 * i + 1), floatAt(normals, 3 * i + 2));
    }
    if (hasWeights) {
        std::vector<SInflInfo>& pairs = list->pairs();
        for (size_t k = 0; k < pairs.size(); ++k) {
            std::memcpy(&pairs[k].weight, weights.data() + 8 * k, 4);
            std::memcpy(&pairs[k].bone, weights.data() + 8 * k + 4, 4);
        }
    }
    // Per-triangle materials: the index block read again as 16-bit material
    // numbers, each checked against the table.
    const bool perTriangle = table.size() > 1 && table.size() < 65536 && holds(indices, t, 2);
    for (int32_t i = 0; i < t; ++i) {
        auto* face = new C3DPersistent(group, group->getWorld(), list.get());
        group->addChild(face);
        uint32_t corner[3];
        for (int c = 0; c < 3; ++c)
            corner[c] = wide ? u32At(indices, size_t(3 * i + c)) : u16At(indices, size_t(3 * i + c));
        face->setTriangle(corner[0], corner[1], corner[2]);
        // Texture coordinates are stored per vertex but kept per face corner, so each corner
        // fetches the pair of its vertex; the third component is unused and stays 0.
        for (int c = 0; c < 3; ++c)
            face->cornerUV(c) = CVector3(floatAt(uvs, 2 * corner[c]), floatAt(uvs, 2 * corner[c] + 1), 0.0f);
        // A table of one slot holds just slot 0, so all faces take that material without looking
        // at any number.
        if (table.size() == 1) {
            face->setMaterial(table[0].get());
        } else if (perTriangle) {
            const uint32_t slot = u16At(indices, size_t(i));
            if (slot < table.size() && table[slot])
                face->setMaterial(table[slot].get());
        }
    }
    return true;
}

void readAnimations(CGroup* group, CXNode* node)
{
    if (!group || !node)
        return;
    for (int i = 0; i < node->getChildCount(); ++i) {
        CXNode* child = node->getChild(i);
        if (!child || !child->getName().equals(CQelString(u"animation")))
            continue;
        // No call adds the entry to the group: the code relies on the constructor to do so. That
        // is why the count taken afterwards, less one, is the entry's own index below.
        auto* entry = new CAnimationManager(group, group->getWorld(), group->getAnimationEntryCount());
        entry->setName(child->getPropString(u"name", CQelString()));
        entry->setLength(child->getPropFloat(u"time", 1.0f));
        entry->setAnimationCode(child->getPropCode(u"code", SCode()));
        const bool repeat = child->getPropBool(u"repeat", true);
        entry->setAnimationFlags(repeat ? CAnimationManager::kFlagRepeat : 0);
        entry->setIndex(group->getAnimationEntryCount() - 1);
    }
}

void readMaterials(CGroup* group, MaterialTable& table, CXNode* node)
{
    if (!group || !node)
        return;
    C3DEngine* engine = group->getWorld() ? group->getWorld()->get3DEngine() : nullptr;
    if (!engine)
        return;
    for (int i = 0; i < node->getChildCount(); ++i) {
        CXNode* child = node->getChild(i);
        if (!child || !child->getName().equals(CQelString(u"material")))
            continue;
        const CQelString name = child->getPropString(u"name", CQelString());
        if (name.isEmpty())
            continue;
        const int32_t slot = child->getPropInt(u"localid", 0);
        if (slot < 0 || slot > 65535) {
            qelLogLine("Model document: material slot " + std::to_string(slot) + " is outside 0..65535");
            continue;
        }
        // A material the engine already knows is used as it is; the values in the node are then
        // not read.
        CMaterial* material = findMaterialByName(name, engine);
        if (!material) {
            // A name the engine does not know yet: the node describes it,
            // and the faces of this document that name its slot use it.
            // Read once outside the engine first: a node whose values do
            // not convert leaves no half-read material behind.
            qel_refptr<CMaterial> probe(engine->createUnregisteredMaterial());
            CQelString failure;
            try {
                probe->xread(child, nullptr);
            } catch (CQelException* e) { // the XML nodes throw what they made
                failure = e->getMessage();
                delete e;
            } catch (const CQelException& e) {
                failure = e.getMessage();
            }
            if (!failure.isEmpty()) {
                qelLogLine(u"Model document: the material '" + name + u"' cannot be read (" + failure +
                           u"); its faces take the default material");
                continue;
            }
            // Reached only after the probe has read the same node, so this second read runs
            // outside the try block. The probe itself goes away at the end of this scope.
            material = engine->createMaterial();
            material->xread(child, nullptr);
        }
        // Slots may arrive in any order. Slot 5 in an empty table makes it six long with slots 0
        // to 4 null, and readMesh leaves faces that name a null slot without a material from the
        // table. If two nodes share a slot, the later one wins.
        if (static_cast<size_t>(slot) >= table.size())
            table.resize(static_cast<size_t>(slot) + 1);
        table[static_cast<size_t>(slot)] = material;
    }
}

CJoint* readJoint(CGroup* parent, CWorld* world, CXNode* node, int depth)
{
    // The depth limit bounds the recursion, so a deeply nested document cannot exhaust the stack.
    // Depths 0 to 255 are read.
    if (!node || depth >= kMaxJointDepth)
        return nullptr;
    auto* joint = new CJoint(parent, world);
    readCoordinateSystem(joint, node);
    readMatrix(node, "JointInverse", joint->jointInverseMatrix);
    readMatrix(node, "HangInMatrix", joint->hangInMatrix);
    CMatrix bind, inverseBind;
    readMatrix(node, "BoneMatrix", bind);
    readMatrix(node, "BoneInverse", inverseBind);
    joint->setBindMatrix(bind);
    joint->setInverseBindMatrix(inverseBind);
    for (int i = 0; i < node->getChildCount(); ++i) {
        CXNode* child = node->getChild(i);
        if (!child)
            continue;
        const CQelString kind = child->getName();
        if (kind.equals(CQelString(u"joint"))) {
            // The child node is not null here, so a null result can only mean the depth limit. The
            // new joint is added by this call, since readJoint does not attach what it returns.
            if (CJoint* sub = readJoint(joint, world, child, depth + 1))
                joint->addChild(sub);
            else
                qelLogLine("Model document: joints nest deeper than " + std::to_string(kMaxJointDepth));
        } else if (kind.equals(CQelString(u"hangin")) && parent) {
            // The hang-in becomes a sibling of this joint, not its child; with no parent given,
            // hang-in nodes are passed over.
            auto* hangIn = new CHangIn(parent, world);
            hangIn->readXml(0, child, 0);
            parent->addChild(hangIn);
        }
    }
    return joint;
}

} // namespace model_document

// --- the hang-in's document node

void CHangIn::readXml(int, CXNode* node, int)
{
    if (!node)
        return;
    name = node->getPropString(u"name", CQelString());
    animationName = node->getPropString(u"currentanimation", CQelString());
    time = node->getPropFloat(u"position", 1.0f);
    if (CCSystem* system = getCoordinateSystem()) {
        system->setPosition(node->getPropVector(u"Base_Position", CVector3(0.0f, 0.0f, 0.0f)));
        system->setEulerRotation(node->getPropVector(u"Base_Rotation", CVector3(0.0f, 0.0f, 0.0f)));
        system->setScale(node->getPropVector(u"Base_Scal", CVector3(1.0f, 1.0f, 1.0f)));
    }
    setFlags(static_cast<uint32_t>(node->getPropInt(u"flags", 0)));
    invert = node->getPropBool(u"AlwaysVisible", false) ? 1 : 0;
    targetCode = SCode();
    // Windows from an earlier read are dropped, so reading again replaces them instead of adding
    // to them.
    windows.clear();
    for (int i = 0; i < node->getChildCount() && i < kMaxWindows; ++i) {
        CXNode* child = node->getChild(i);
        if (!child || !child->getName().equals(CQelString(u"vc")))
            continue;
        auto window = std::make_unique<CVC>(this);
        window->animationName = child->getPropString(u"Animation", CQelString());
        // Times are stored in seconds and kept in milliseconds: a window without times runs from 0
        // to 1000.
        window->start = model_document::toMilliseconds(child->getPropFloat(u"starttime", 0.0f));
        window->end = model_document::toMilliseconds(child->getPropFloat(u"endtime", 1.0f));
        windows.push_back(std::move(window));
    }
}

// --- model files

bool CWorld::loadModelFile(const CQelString& path, CGroup* group, int chunkFlags, int documentFlags)
{
    if (!group)
        return false;
    CFileSystem* fs = CFileSystem::getInstance();
    // The first character alone decides between a disk file and a content file, and the existence
    // test, the opening and the size query must all follow the same choice.
    const bool disk = !path.isEmpty() && path.c_str()[0] == kDiskPathMark;
    const bool exists = disk ? fs->diskFileExists(path) : fs->fileExists(path);
    qel_refptr<CStream> stream;
    if (exists)
        stream = disk ? fs->openDiskFile(path, 0) : fs->openFile(path, 0);
    if (!stream) {
        qelLogLine(CQelString(u"Model file could not be opened: ") + path);
        return false;
    }
    const int64_t size = disk ? fs->getDiskFileSize(path) : fs->getFileSize(path);
    stream->seek(0, CStream::SeekSet);

    CQelString folder = path;
    // Detached before the file name is cut off in place, because path is still needed in full for
    // the extension and the log line.
    folder.detach();
    removeFileName(folder);
    // The model's folder and the root are searched while the loader runs, so that files the model
    // names can be found; clearSearchPaths below ends this, also for a refused file.
    addSearchPath(folder);
    addRootSearchPath();

    CQelString extension = path;
    extension.detach();
    extractFileExtension(extension);
    bool loaded = true;
    if (extension.equals(CQelString(u"xqel"))) {
        group->loadDocument(stream.get(), documentFlags);
    } else if (extension.equals(CQelString(u"dae"))) {
        stream = nullptr;
        qelLogLine(fromUtf8(model_document::kDaeRefused) + path);
        loaded = false;
    } else {
        // Any other extension is taken for the chunk format and read through a buffer of 8096
        // bytes, with the file size as its length.
        qel_refptr<CBufferedReadStream> buffered = new CBufferedReadStream(stream.get(), 8096, size);
        loadFile(buffered.get(), group, chunkFlags);
    }
    clearSearchPaths();
    if (loaded) {
        // Loading has changed the group's contents, so its box and scene instances are brought up
        // to date; a refused file changed nothing and skips this.
        group->updateBoundingBox();
        group->updateSceneInstancesRecursive();
    }
    // True means that the file was opened and given to a loader; what the loader made of the
    // contents is not reflected here.
    return loaded;
}
