// Model documents (".xqel"): binary node documents whose nodes describe a
// model's coordinate systems, meshes, materials, animations, joints and
// hang-ins. These readers are the group operations of the document
// vocabulary (readCoordinateSystem, readMesh, readAnimations, readMaterials,
// readJoint); CHangIn::readXml reads a hang-in node. CWorld::loadModelFile
// dispatches a model file by its extension.
//
// Every reader checks its node against the counts it announces: a mesh node
// whose data properties are shorter than its counts, whose counts are
// negative or beyond kMaxVertices, or whose triangles name a vertex that does
// not exist is refused whole (the group keeps what it had). Names from the
// documents are content names (normaliseContentName); one that begins with
// the disk-path mark never reaches a file.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"

class CGroup;
class CJoint;
class CMaterial;
class CWorld;
class CXNode;
class CQelString;

namespace model_document {

// The largest vertex, influence and triangle counts a mesh node may announce.
constexpr int64_t kMaxVertices = int64_t(1) << 24;
constexpr int64_t kMaxInfluences = 64;
constexpr int64_t kMaxTriangles = int64_t(1) << 24;
// Joint nodes nest at most this deep; deeper joints are not read.
constexpr int kMaxJointDepth = 256;
// The log line of a refused DAE file (followed by the path).
inline constexpr const char* kDaeRefused = "Warnung: DAE is not support in the game any more: ";

// The group's material table: slot i is the material of "localid" i.
using MaterialTable = std::vector<qel_refptr<CMaterial>>;

// "Base_Position", "Base_Rotation", "Base_Scal" into the group's coordinate
// system (defaults zero, zero, one).
void readCoordinateSystem(CGroup* group, CXNode* node);
// The mesh node into the group: the name, one vertex list, one triangle child
// per triangle with its corners' texture coordinates. False (nothing
// changed) for a refused node.
bool readMesh(CGroup* group, CXNode* node, const MaterialTable& table);
// Every "animation" child becomes an entry of the group's animation list.
void readAnimations(CGroup* group, CXNode* node);
// Every "material" child with a name goes into the table at "localid"
// (0 .. 65535; a node outside it is refused): the material the engine knows
// by that name, or else a new engine material that reads itself from the
// node.
void readMaterials(CGroup* group, MaterialTable& table, CXNode* node);
// A new joint (not added to parent) with its coordinate system, its four
// matrices and its child joints; hang-in children become CHangIn children of
// parent. depth counts the joint nodes above.
CJoint* readJoint(CGroup* parent, CWorld* world, CXNode* node, int depth = 0);
// Seconds as int32 milliseconds, truncated toward zero; NaN gives 0 and
// values beyond the int32 range are clamped first.
int32_t toMilliseconds(float seconds);
// The content name of a document's file name, or the empty text for one
// that is no content name.
CQelString contentName(const CQelString& name);

} // namespace model_document
