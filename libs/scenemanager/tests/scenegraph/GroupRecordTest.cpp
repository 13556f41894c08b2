// Group records: reading and writing across versions, the object factory,
// reference, solid-world and content-omitted groups, skeleton numbering, and
// damaged records (counts beyond the data, unknown collision kinds, nesting).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "animation/AnimationManager.h"
#include "collision/CollisionObject.h"
#include "engine/Material.h"
#include "io/MemoryStream.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Camera.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"
#include "scenegraph/KDVisTree.h"
#include "scenegraph/Light.h"
#include "scenegraph/Sound.h"
#include "scenegraph/Text.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/WorldFile.h"
#include "support/SceneFixture.h"

using namespace scenetest;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns a copy of the bytes, so they outlive the stream. The version comes before the flags
// here, the reverse of the order in write.
Bytes recordOf(CGroup& group, int version, int flags = 0)
{
    CMemoryStream out;
    group.write(&out, flags, version);
    return Bytes(out.getData(), out.getData() + out.getLength());
}

// Reads the bytes into the group; consumed receives the bytes read.
int readInto(CGroup& group, const Bytes& bytes, int version, int flags = 0, int64_t* consumed = nullptr)
{
    // The stream takes a writable buffer, so it works on a copy and the caller's bytes can be read
    // again.
    Bytes copy = bytes;
    CMemoryStream in(copy.data(), static_cast<int>(copy.size()), false);
    const int r = group.read(&in, flags, version);
    // The position is reported after a failed read as well; callers compare it with the record
    // size only where the read succeeded.
    if (consumed)
        *consumed = in.tellRead();
    return r;
}

// Appends four bytes, lowest first: 44 becomes 2C 00 00 00 and -1 becomes four FF bytes. The cast
// to unsigned keeps the shift free of sign extension.
void putInt(Bytes& b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Stores the bit pattern, not a converted value: 1.5f is 0x3FC00000 and goes out as 00 00 C0 3F.
void putFloat(Bytes& b, float f)
{
    int32_t v;
    std::memcpy(&v, &f, 4);
    putInt(b, v);
}

// parse runs after the body is set, so that a body such as team=3 is available as a property and
// not just as text.
CText* text(SceneFixture& f, CGroup* parent, const char16_t* name, const char16_t* body)
{
    auto* t = f.child<CText>(parent, &f.world);
    t->setName(CQelString(name));
    t->setBody(CQelString(body));
    t->parse();
    return t;
}

// Lists the children in order, by name where the type has one and by a fixed label otherwise, so
// one comparison checks types, names and order. A child of any other type reads as ?.
std::vector<std::u16string> childNames(CGroup* g)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < g->getChildCount(); ++i) {
        C3DObject* c = g->getChild(i);
        CQelString n(u"?");
        if (auto* group = dynamic_cast<CGroup*>(c))
            n = group->getName();
        else if (auto* t = dynamic_cast<CText*>(c))
            n = t->getName();
        else if (dynamic_cast<CLight*>(c))
            n = CQelString(u"<light>");
        else if (dynamic_cast<CCamera*>(c))
            n = CQelString(u"<camera>");
        else if (dynamic_cast<CSound*>(c))
            n = CQelString(u"<sound>");
        else if (auto* h = dynamic_cast<CHangIn*>(c))
            n = h->name;
        names.emplace_back(n.c_str(), static_cast<size_t>(n.length()));
    }
    return names;
}

// The bytes of an empty group's record up to (not including) its child count:
// the record ends with three zero counts (children, animations, collisions).
Bytes emptyGroupHead(SceneFixture& f, int version = 18)
{
    CGroup g(nullptr, &f.world);
    g.setName(CQelString(u"E"));
    Bytes b = recordOf(g, version);
    // The collision count exists only after version 12, so the tail is three counts of 4 bytes
    // there and two counts before. The check below makes sure that the bytes cut off really are
    // zero.
    const int tail = version > 12 ? 12 : 8;
    EXPECT_EQ(Bytes(b.end() - tail, b.end()), Bytes(static_cast<size_t>(tail), 0));
    b.resize(b.size() - static_cast<size_t>(tail));
    return b;
}

} // namespace

// Writes one group with many kinds of content at each version and reads it back. The versions lie
// on both sides of the points where the format grows: names from 12, collision objects after 12,
// the second name after 15.
TEST(GroupRecord, ChildrenAnimationsAndCollisionsReadBackAtEveryVersion)
{
    for (int version : {2, 4, 5, 7, 9, 10, 12, 13, 16, 18}) {
        SCOPED_TRACE(version);
        SceneFixture f;
        CGroup* outer = f.group(f.main, u"outer");
        CGroup* inner = f.group(outer, u"inner");
        inner->setPosition(CVector3(1, 2, 3));
        // Texts, cameras and animation entries store their names as strings
        // that read back from version 12 on.
        const bool named = version >= 12;
        if (named) {
            text(f, outer, u"EINFO", u"team=3");
            f.child<CCamera>(outer, &f.world);
        }
        f.group(inner, u"deep");
        if (named) {
            // The manager is given outer in its constructor and is not added by hand. The copy's
            // entry count of 1 shows that this is enough to get it written.
            auto* walk = new CAnimationManager(outer, &f.world, 0);
            walk->setName(CQelString(u"walk"));
        }
        outer->collisionObjects().push_back(createCollisionObject(CCollisionObject::Cube));
        outer->collisionObjects().push_back(createCollisionObject(CCollisionObject::CappedCylinder));
        // The user text and the extra floats each have a flag bit, which is set along with the
        // values.
        outer->setFlags(outer->getFlags() | CGroup::kFlagUserText | CGroup::kFlagExtraFloats);
        outer->setUserText("user text");
        outer->setExtraFloats(2.5f, -1.0f);
        outer->setSecondName(CQelString(u"second"));
        outer->animationControllers().add(new CCSystem(outer));

        const Bytes bytes = recordOf(*outer, version);
        CGroup copy(nullptr, &f.world);
        int64_t consumed = 0;
        ASSERT_EQ(readInto(copy, bytes, version, 0, &consumed), kSceneReadOk);
        // Reading exactly as many bytes as were written shows that reader and writer agree on the
        // layout. A field present on one side only would shift everything after it.
        EXPECT_EQ(consumed, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(copy.getName(), CQelString(u"outer"));
        EXPECT_EQ(childNames(&copy), named ? (std::vector<std::u16string>{u"inner", u"EINFO", u"<camera>"})
                                           : std::vector<std::u16string>{u"inner"});
        // inner was created first, so it is child 0 at every version, whether or not the text and
        // the camera follow.
        auto* innerCopy = dynamic_cast<CGroup*>(copy.getChild(0));
        ASSERT_NE(innerCopy, nullptr);
        EXPECT_EQ(innerCopy->getPosition(), CVector3(1, 2, 3));
        EXPECT_EQ(childNames(innerCopy), std::vector<std::u16string>{u"deep"});
        if (named) {
            // A text named EINFO becomes the group's entity information as it is read, with its
            // body already split into properties.
            ASSERT_NE(copy.getEntityInformation(), nullptr);
            EXPECT_EQ(copy.getEntityInformation()->getProperty(CQelString(u"team")), CQelString(u"3"));
        }
        ASSERT_EQ(copy.getAnimationEntryCount(), named ? 1 : 0);
        if (named) {
            EXPECT_EQ(copy.getAnimationEntry(0)->getName(), CQelString(u"walk"));
        }
        // The record of version 12 has no collision objects, so both are lost there, and both come
        // back in order from 13 on.
        ASSERT_EQ(copy.collisionObjects().size(), version > 12 ? 2u : 0u);
        if (version > 12) {
            EXPECT_EQ(copy.collisionObjects()[0]->kind(), CCollisionObject::Cube);
            EXPECT_EQ(copy.collisionObjects()[1]->kind(), CCollisionObject::CappedCylinder);
        }
        EXPECT_STREQ(reinterpret_cast<const char*>(copy.getUserText()), "user text");
        EXPECT_EQ(copy.getExtraFloat(0), 2.5f);
        EXPECT_EQ(copy.getExtraFloat(1), -1.0f);
        EXPECT_EQ(copy.getSecondName(), version > 15 ? CQelString(u"second") : CQelString());
        EXPECT_EQ(copy.animationControllers().getCount(), 1);
        // The test never sets kFlagWritten on outer; the copy has it after the round trip.
        EXPECT_TRUE(copy.getFlags() & CGroup::kFlagWritten);
        EXPECT_NE(copy.getPickTree(), nullptr); // every group but the main group
    }
}

TEST(GroupRecord, VersionTwoNameComesFromTheTwentyByteField)
{
    SceneFixture f;
    CGroup g(nullptr, &f.world);
    // The name has 23 letters, three more than the field can hold, so what comes back ends at T.
    g.setName(CQelString(u"ABCDEFGHIJKLMNOPQRSTUVW"));
    Bytes bytes = recordOf(g, 2);
    // The field is a length byte, 0x14 for 20, followed by the letters. The literal is in two
    // parts because the hex escape would otherwise swallow the A that follows. The search covers
    // 21 bytes and leaves out the closing zero.
    const char field[] = "\x14" "ABCDEFGHIJKLMNOPQRST";
    auto at = std::search(bytes.begin(), bytes.end(), field, field + 21);
    ASSERT_NE(at, bytes.end());
    CGroup whole(nullptr, &f.world);
    ASSERT_EQ(readInto(whole, bytes, 2), kSceneReadOk);
    EXPECT_EQ(whole.getName(), CQelString(u"ABCDEFGHIJKLMNOPQRST"));
    // A length of 7 shortens the name to ABCDEFG. A length of 200 is larger than the field and is
    // cut to 20, so the reader does not run into the bytes behind it.
    for (uint8_t length : {7, 200}) {
        *at = length;
        CGroup copy(nullptr, &f.world);
        ASSERT_EQ(readInto(copy, bytes, 2), kSceneReadOk);
        EXPECT_EQ(copy.getName(), length == 7 ? CQelString(u"ABCDEFG") : CQelString(u"ABCDEFGHIJKLMNOPQRST"));
    }
}

TEST(GroupRecord, ReferenceSolidWorldAndOmittedGroupsWriteWhatTheReaderReads)
{
    enum Kind { Reference, SolidWorld, Omitted };
    // Every kind is filled with the same two children, an animation from version 12 on and one
    // collision object. What the copy lacks was therefore left out because of the kind or the
    // version.
    for (Kind kind : {Reference, SolidWorld, Omitted})
        for (int version : {9, 12, 16, 18}) {
            SCOPED_TRACE(std::to_string(kind) + " v" + std::to_string(version));
            SceneFixture f;
            CGroup* source = f.group(f.main, u"source");
            CGroup* g = f.group(f.main, u"g");
            f.group(g, u"child");
            f.group(g, u"second child");
            if (version >= 12)
                new CAnimationManager(g, &f.world, 0);
            g->collisionObjects().push_back(createCollisionObject(CCollisionObject::Sphere));
            if (kind == Reference) {
                g->setFlags(g->getFlags() | CGroup::kFlagContentSharing);
                // A reference names its source by code only; the reader keeps the code and gets no
                // children.
                g->setSourceObjectCode(source->getCode());
            } else if (kind == SolidWorld) {
                g->setFlags(g->getFlags() | CGroup::kFlagSolidWorld);
            } else {
                g->setContentOmitted(true);
            }
            const Bytes bytes = recordOf(*g, version);
            CGroup copy(nullptr, &f.world);
            int64_t consumed = 0;
            ASSERT_EQ(readInto(copy, bytes, version, 0, &consumed), kSceneReadOk);
            EXPECT_EQ(consumed, static_cast<int64_t>(bytes.size()));
            // A solid world keeps its content at every version and a reference at none. Omitting
            // content is known only after version 15: at 9 and 12 the omitted group comes back
            // with both children, at 16 and 18 it comes back empty and marked.
            const bool content = kind == SolidWorld || (kind == Omitted && version <= 15);
            EXPECT_EQ(copy.getChildCount(), content ? 2 : 0);
            EXPECT_EQ(copy.getAnimationEntryCount(), content && version >= 12 ? 1 : 0);
            EXPECT_EQ(copy.collisionObjects().size(), content && version > 12 ? 1u : 0u);
            if (kind == Reference) {
                uint8_t raw[16];
                source->getCode().toBytes(raw);
                // Of the versions tried only 9 falls in this range. It keeps the first 8 bytes of
                // the code, so the other half is cleared before comparing.
                if (version <= 10)
                    std::memset(raw + 8, 0, 8); // 8-byte codes
                EXPECT_EQ(copy.getSourceObjectCode(), SCode::fromBytes(raw));
            }
            if (kind == SolidWorld) {
                // No tree was ever given to g, yet the solid-world copy has a tree object after
                // reading.
                EXPECT_NE(copy.getVisibilityTree(), nullptr);
                EXPECT_EQ(copy.getCollisionType(), CGroup::kCollisionMesh);
            }
            EXPECT_EQ(copy.isContentOmitted(), kind == Omitted && version > 15);
        }
}

TEST(GroupRecord, LoadFlagEightDropsLightsAfterReadingThem)
{
    SceneFixture f;
    CGroup g(nullptr, &f.world);
    // The lights stand before and between other children. If the reader skipped a light without
    // consuming its record, the text or the sound behind it would be misread.
    f.child<CLight>(&g, &f.world);
    text(f, &g, u"t", u"");
    f.child<CLight>(&g, &f.world);
    f.child<CSound>(&g, &f.world);
    const Bytes bytes = recordOf(g, 18);
    CGroup all(nullptr, &f.world), dark(nullptr, &f.world);
    ASSERT_EQ(readInto(all, bytes, 18), kSceneReadOk);
    EXPECT_EQ(childNames(&all), (std::vector<std::u16string>{u"<light>", u"t", u"<light>", u"<sound>"}));
    int64_t consumed = 0;
    ASSERT_EQ(readInto(dark, bytes, 18, 0x8, &consumed), kSceneReadOk);
    // Dropping the lights must not change how far the reader gets: the whole record is consumed,
    // as without the flag.
    EXPECT_EQ(consumed, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(childNames(&dark), (std::vector<std::u16string>{u"t", u"<sound>"}));
    EXPECT_EQ(dark.getDynamicObjectCount(), 2);
}

// The root numbers itself 0 and then its joints in child order, left as 1 and right as 2. It also
// gathers the hang-ins of the whole skeleton, so that lookups by name go through the root.
TEST(GroupRecord, RootJointNumbersItsSkeletonAndCollectsHangIns)
{
    SceneFixture f;
    CGroup model(nullptr, &f.world);
    auto* root = f.child<CJoint>(&model, &f.world);
    root->setName(CQelString(u"hip"));
    auto* left = f.child<CJoint>(root, &f.world);
    left->setName(CQelString(u"left"));
    auto* right = f.child<CJoint>(root, &f.world);
    right->setName(CQelString(u"right"));
    // Both hang-ins carry the same name. The table keeps both, and a lookup gives the first one.
    f.child<CHangIn>(left, &f.world)->name = CQelString(u"hand");
    f.child<CHangIn>(right, &f.world)->name = CQelString(u"hand");
    CMatrix bind;
    bind.m[3] = 6.0f;
    left->setBindMatrix(bind);

    const Bytes bytes = recordOf(model, 18);
    CGroup copy(nullptr, &f.world);
    ASSERT_EQ(readInto(copy, bytes, 18), kSceneReadOk);
    auto* r = dynamic_cast<CJoint*>(copy.getChild(0));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getJointCount(), 3);
    EXPECT_EQ(r->getJointIndex(), 0);
    EXPECT_EQ(r->getJoint(1)->getName(), CQelString(u"left"));
    EXPECT_EQ(r->getJoint(1)->getJointIndex(), 1);
    EXPECT_EQ(r->getJoint(2)->getJointIndex(), 2);
    EXPECT_EQ(r->findJointNumber(CQelString(u"right")), 2);
    EXPECT_EQ(r->findJointNumber(CQelString(u"none")), -1);
    ASSERT_EQ(r->getHangInTable().size(), 2u);
    EXPECT_EQ(r->findHangIn(CQelString(u"hand")), r->getHangInTable()[0]);
    EXPECT_EQ(r->getJoint(1)->getBindMatrix().m[3], 6.0f);
    // Child joints are numbered by their root only.
    EXPECT_EQ(r->getJoint(1)->getJointCount(), 0);
}

TEST(GroupRecord, MainGroupTerrainNameAndEntityInformation)
{
    SceneFixture f;
    CGroup g(nullptr, &f.world);
    // With two EINFO texts the later one wins, so the entity information is child 1.
    text(f, &g, u"EINFO", u"a=1");
    text(f, &g, u"EINFO", u"a=2");
    CMainGroup main(nullptr, &f.world);
    ASSERT_EQ(readInto(main, recordOf(g, 18), 18), kSceneReadOk);
    // Reading builds no pick tree for the main group, in contrast to the ordinary groups in this
    // file.
    EXPECT_EQ(main.getPickTree(), nullptr);
    ASSERT_NE(main.getEntityInformation(), nullptr);
    EXPECT_EQ(main.getEntityInformation(), main.getChild(1));

    // A big dynamic mesh reads the same record.
    CBigDynamicMesh big(nullptr, &f.world);
    ASSERT_EQ(readInto(big, recordOf(g, 18), 18), kSceneReadOk);
    EXPECT_EQ(big.getChildCount(), 2);
    EXPECT_EQ(big.getEntityInformation(), big.getChild(1));

    // The name TERRAIN decides the collision type and outranks the solid-world flag, which would
    // otherwise give kCollisionMesh.
    for (uint32_t flags : {0u, CGroup::kFlagSolidWorld}) {
        CGroup terrain(nullptr, &f.world);
        terrain.setName(CQelString(u"TERRAIN"));
        terrain.setFlags(flags);
        CGroup copy(nullptr, &f.world);
        ASSERT_EQ(readInto(copy, recordOf(terrain, 18), 18), kSceneReadOk);
        EXPECT_EQ(copy.getCollisionType(), CGroup::kCollisionTerrain) << flags;
    }
}

TEST(GroupRecord, SkinningDataReadsBack)
{
    SceneFixture f;
    CGroup g(nullptr, &f.world);
    CAnimationController* c = g.getAnimationController();
    // Each matrix gets its own number in its own place, 4 in the bind matrix, 2 in the bone offset
    // and 3 in the bone matrix, so that a mix-up between them would show.
    c->bindMatrix.m[3] = 4.0f;
    c->useBoneConnections = true;
    for (const char16_t* name : {u"b0", u"b1"}) {
        qel_refptr<CBoneConnection> bone = new CBoneConnection();
        bone->name = CQelString(name);
        bone->offset.m[7] = 2.0f;
        c->boneConnections.push_back(bone);
    }
    CMatrix bone;
    bone.m[11] = 3.0f;
    g.setBoneMatrices(bone, CMatrix());
    const SCode target = SCode(77);
    c->setTargetCode(target);

    CGroup copy(nullptr, &f.world);
    ASSERT_EQ(readInto(copy, recordOf(g, 18), 18), kSceneReadOk);
    CAnimationController* r = copy.findAnimationController();
    ASSERT_NE(r, nullptr);
    // The target is stored as a code. Reading restores the code but does not look up the object,
    // so the pointer stays null.
    EXPECT_EQ(r->getTargetCode(), target);
    EXPECT_EQ(r->getTarget(), nullptr);
    EXPECT_EQ(r->bindMatrix.m[3], 4.0f);
    EXPECT_TRUE(r->useBoneConnections);
    ASSERT_EQ(r->boneConnections.size(), 2u);
    EXPECT_EQ(r->boneConnections[1]->name, CQelString(u"b1"));
    EXPECT_EQ(r->boneConnections[1]->offset.m[7], 2.0f);
    EXPECT_EQ(copy.getBoneMatrix().m[11], 3.0f);

    // Without the flag the matrices are identity and no binding stays.
    CGroup plain(nullptr, &f.world);
    CGroup reread(nullptr, &f.world);
    // The group is given matrices and a controller beforehand, so reading has to clear old state
    // and not merely leave it alone.
    reread.setBoneMatrices(bone, bone);
    reread.getAnimationController();
    ASSERT_EQ(readInto(reread, recordOf(plain, 18), 18), kSceneReadOk);
    EXPECT_EQ(reread.findAnimationController(), nullptr);
    EXPECT_EQ(reread.getBoneMatrix().m[11], 0.0f);
}

// Appends hand-made counts to a good record head. The integers of a tail stand for the child
// count, the animation count and the collision count, with type ids or kinds in between where a
// count is not zero.
TEST(GroupRecord, CountsBeyondTheDataAndUnknownKindsAreCorrupt)
{
    SceneFixture f;
    const Bytes head = emptyGroupHead(f);
    struct Case {
        const char* what;
        std::vector<int32_t> tail;
        int expected;
        int children;
    } cases[] = {
        {"children beyond the data", {0x7fffffff, 0, 0}, kSceneReadBadValue, 0},
        {"negative children", {-1, 0, 0}, kSceneReadBadValue, 0},
        {"animations beyond the data", {0, 1 << 15, 0}, kSceneReadBadValue, 0},
        {"collisions beyond the data", {0, 0, 1000}, kSceneReadBadValue, 0},
        {"unknown collision kind", {0, 0, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kSceneReadBadValue, 0},
        {"collision kind 0", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kSceneReadBadValue, 0},
        {"unknown type ids consume nothing", {2, 777, 6, 0, 0}, kSceneReadOk, 0},
        {"cut short", {1, 2}, kSceneReadShort, 1},
    };
    // The two collision-kind cases carry 36 zero bytes after the kind, so it is the kind that is
    // refused and not a missing payload. In the accepted case two children are announced, 777 and
    // 6, and each takes up just its id. In the short case the group of type 2 is added before its
    // record is read, so one child remains although the read fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = head;
        for (int32_t v : c.tail)
            putInt(bytes, v);
        CGroup g(nullptr, &f.world);
        int64_t consumed = 0;
        EXPECT_EQ(readInto(g, bytes, 18, 0, &consumed), c.expected);
        EXPECT_EQ(g.getChildCount(), c.children);
        if (c.expected == kSceneReadOk) {
            EXPECT_EQ(consumed, static_cast<int64_t>(bytes.size()));
        }
    }
}

TEST(GroupRecord, UserTextAndBoneConnectionCountsAreChecked)
{
    SceneFixture f;
    CGroup g(nullptr, &f.world);
    g.setFlags(CGroup::kFlagUserText);
    g.setUserText("0123456789");
    Bytes bytes = recordOf(g, 18);
    // The record ends with int32 40 and the 40 bytes.
    Bytes longer(bytes.begin(), bytes.end() - 44);
    // The stored size is 44, but the text of ten characters fills only 40 bytes. The reader has to
    // step over the last four, which hold a pattern, or the consumed length would be short.
    putInt(longer, 44);
    longer.insert(longer.end(), bytes.end() - 40, bytes.end());
    putInt(longer, 0x55555555);
    CGroup copy(nullptr, &f.world);
    int64_t consumed = 0;
    ASSERT_EQ(readInto(copy, longer, 18, 0, &consumed), kSceneReadOk);
    EXPECT_EQ(consumed, static_cast<int64_t>(longer.size()));
    EXPECT_STREQ(reinterpret_cast<const char*>(copy.getUserText()), "0123456789");
    // A negative size and one far larger than the record are both refused.
    for (int32_t n : {-4, 1 << 30}) {
        Bytes bad(bytes.begin(), bytes.end() - 44);
        putInt(bad, n);
        CGroup damaged(nullptr, &f.world);
        EXPECT_EQ(readInto(damaged, bad, 18), kSceneReadBadValue) << n;
    }

    CGroup skinned(nullptr, &f.world);
    skinned.getAnimationController();
    Bytes skin = recordOf(skinned, 18);
    // The last four bytes of a record with a controller but no bones are the zero connection
    // count, and they are replaced by a count of about a million with nothing behind it.
    skin.resize(skin.size() - 4);
    putInt(skin, 1 << 20); // connections
    CGroup damaged(nullptr, &f.world);
    EXPECT_EQ(readInto(damaged, skin, 18), kSceneReadBadValue);
}

TEST(GroupRecord, NestingIsBounded)
{
    SceneFixture f;
    CGroup top(nullptr, &f.world);
    CGroup* g = &top;
    // This nests more groups than the reader accepts, counting top itself. The second half builds
    // kMaxRecordDepth - 1 levels, which must still be read.
    for (int i = 0; i < CGroup::kMaxRecordDepth + 5; ++i)
        g = f.group(g, u"n");
    const Bytes bytes = recordOf(top, 18);
    CGroup copy(nullptr, &f.world);
    EXPECT_EQ(readInto(copy, bytes, 18), kSceneReadBadValue);

    CGroup fits(nullptr, &f.world);
    g = &fits;
    for (int i = 0; i < CGroup::kMaxRecordDepth - 2; ++i)
        g = f.group(g, u"n");
    CGroup fitCopy(nullptr, &f.world);
    EXPECT_EQ(readInto(fitCopy, recordOf(fits, 18), 18), kSceneReadOk);
}

namespace {

// A solid-world group with the given children, its record cut before the
// visibility node (written as -1 for a group without tree).
Bytes solidHead(SceneFixture& f, int children)
{
    CGroup g(nullptr, &f.world);
    g.setFlags(CGroup::kFlagSolidWorld);
    for (int i = 0; i < children; ++i)
        text(f, &g, u"c", u"");
    Bytes b = recordOf(g, 18);
    // The visibility node is the last thing in the record, so cutting these four bytes leaves a
    // head to which a test can append any node.
    EXPECT_EQ(Bytes(b.end() - 4, b.end()), Bytes(4, 0xff));
    b.resize(b.size() - 4);
    return b;
}

// Writes a leaf: the tag 1, its data bytes, then the index list. Only a leaf with indices goes on
// with a vertex list and the object types. The closing four bytes are left to the caller, because
// object records have to come before them.
void putLeaf(Bytes& b, const std::vector<int32_t>& indices, const std::vector<int32_t>& objectTypes = {})
{
    putInt(b, 1);
    putInt(b, 3); // data bytes
    b.insert(b.end(), {1, 2, 3});
    putInt(b, static_cast<int32_t>(indices.size()));
    if (!indices.empty()) {
        for (int32_t i : indices)
            putInt(b, i);
        // The vertex list is written by its own class, so that this helper does not have to know
        // its layout.
        CVertices empty(nullptr);
        CMemoryStream list;
        empty.write(&list, 0, 18);
        b.insert(b.end(), list.getData(), list.getData() + list.getLength());
        putInt(b, static_cast<int32_t>(objectTypes.size()));
        for (int32_t t : objectTypes)
            putInt(b, t); // records follow in the cases that need them
    }
}

} // namespace

TEST(GroupRecord, VisibilityTreeLeavesAndTheirFaults)
{
    SceneFixture f;
    {
        Bytes b = solidHead(f, 2);
        // The tag 0 starts an inner node: the split value, the axis, then both children one after
        // the other.
        putInt(b, 0);
        putFloat(b, 1.5f);
        putInt(b, 2);
        // The group has two children, so only the indices 1 and 0 are valid. The leaf keeps them
        // in the order written, not in child order.
        putLeaf(b, {-1, 1, 5, 0});
        // This closes the first leaf. Read lowest byte first, 9, 8, 7, 6 becomes 0x06070809.
        b.insert(b.end(), {9, 8, 7, 6});
        // The second leaf has no indices, so nothing but its closing four bytes follows the count.
        putLeaf(b, {});
        b.insert(b.end(), {0, 0, 0, 0});
        CGroup g(nullptr, &f.world);
        int64_t consumed = 0;
        ASSERT_EQ(readInto(g, b, 18, 0, &consumed), kSceneReadOk);
        EXPECT_EQ(consumed, static_cast<int64_t>(b.size()));
        ASSERT_NE(g.getVisibilityTree(), nullptr);
        auto* node = dynamic_cast<CKDNode*>(g.getVisibilityTree()->getRoot());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->split, 1.5f);
        EXPECT_EQ(node->axis, 2);
        auto* leaf = dynamic_cast<CKDVisLeaf*>(node->childA);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->dataBytes, 3);
        ASSERT_EQ(leaf->list.getCount(), 2); // -1 and 5 are ignored
        EXPECT_EQ(leaf->list.get(0), g.getChild(1));
        EXPECT_EQ(leaf->list.get(1), g.getChild(0));
        EXPECT_EQ(leaf->word, 0x06070809u);

        // What was read writes and reads back.
        const Bytes again = recordOf(g, 18);
        CGroup copy(nullptr, &f.world);
        ASSERT_EQ(readInto(copy, again, 18, 0, &consumed), kSceneReadOk);
        EXPECT_EQ(consumed, static_cast<int64_t>(again.size()));
        auto* copyNode = dynamic_cast<CKDNode*>(copy.getVisibilityTree()->getRoot());
        ASSERT_NE(copyNode, nullptr);
        EXPECT_EQ(static_cast<CKDLeaf*>(copyNode->childA)->list.getCount(), 2);
    }
    {
        SCOPED_TRACE("a leaf object of a group becomes a child with shape kind 4");
        Bytes b = solidHead(f, 0);
        // One index and one object of type 2, a group. Its record goes between the object types
        // and the closing four bytes.
        putLeaf(b, {0}, {2});
        CGroup inner(nullptr, &f.world);
        inner.setName(CQelString(u"leafgroup"));
        const Bytes innerRecord = recordOf(inner, 18);
        b.insert(b.end(), innerRecord.begin(), innerRecord.end());
        b.insert(b.end(), {0, 0, 0, 0});
        CGroup g(nullptr, &f.world);
        ASSERT_EQ(readInto(g, b, 18), kSceneReadOk);
        ASSERT_EQ(g.getChildCount(), 1);
        auto* made = dynamic_cast<CGroup*>(g.getChild(0));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getName(), CQelString(u"leafgroup"));
        EXPECT_EQ(made->getCollisionType(), CGroup::kCollisionObjects);
    }
    // Each case appends a single damaged node. An unknown type id is an error in a leaf, whereas
    // in the child list of a group it is skipped. The largest valid axis is 2.
    struct Bad {
        const char* what;
        std::function<void(Bytes&)> node;
    } bad[] = {
        {"object without class", [](Bytes& b) { putLeaf(b, {0}, {777}); }},
        {"split axis 3",
         [](Bytes& b) {
             putInt(b, 0);
             putFloat(b, 0.0f);
             putInt(b, 3);
         }},
        {"leaf data beyond the data",
         [](Bytes& b) {
             putInt(b, 1);
             putInt(b, 1 << 23);
         }},
        {"indices beyond the data",
         [](Bytes& b) {
             putInt(b, 1);
             putInt(b, 0);
             putInt(b, 1 << 19);
         }},
        {"nodes nest too deep",
         [](Bytes& b) {
             for (int i = 0; i <= CGroup::kMaxVisDepth + 1; ++i) {
                 putInt(b, 0);
                 putFloat(b, 0.0f);
                 putInt(b, 0);
             }
         }},
    };
    // The 64 integers of padding give 256 more bytes, so no case fails merely because the record
    // stops after the node. The two oversized counts, 1 << 23 bytes and 1 << 19 indices, are still
    // far beyond that.
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.what);
        Bytes b = solidHead(f, 1);
        c.node(b);
        for (int i = 0; i < 64; ++i)
            putInt(b, -1);
        CGroup g(nullptr, &f.world);
        EXPECT_EQ(readInto(g, b, 18), kSceneReadBadValue);
    }
}

// Writes a whole world, walks its chunks by hand and reads the model chunk into a main group and
// the material chunk into an engine of its own. This checks that the world writer and the group
// reader agree.
TEST(GroupRecord, WorldWrittenByTheWorldWriterReadsBackGroupByGroup)
{
    SceneFixture f;
    CMainGroup* top = f.world.getMainGroup();
    CGroup* source = f.group(top, u"source");
    f.group(source, u"part");
    CGroup* reference = f.group(top, u"reference");
    // This child exists only to show that the content of a reference does not reach the file.
    f.group(reference, u"not stored");
    reference->setFlags(reference->getFlags() | CGroup::kFlagContentSharing);
    reference->setSourceObjectCode(source->getCode());
    CGroup* solid = f.group(top, u"solid");
    solid->setFlags(solid->getFlags() | CGroup::kFlagSolidWorld);
    f.group(solid, u"room");
    CGroup* omitted = f.group(top, u"omitted");
    omitted->setContentOmitted(true);
    f.group(omitted, u"not stored either");
    CMaterial* stone = f.engine->createMaterial();
    stone->setName(CQelString(u"stone"));
    CMaterial* grass = f.engine->createMaterial();
    grass->setName(CQelString(u"grass"));

    CMemoryStream out;
    f.world.write(&out, 0, 17);
    const uint8_t* data = out.getData();
    const int size = out.getLength();

    // A second fixture keeps the materials read apart from those written.
    SceneFixture g;
    CMainGroup readMain(nullptr, &g.world);
    std::vector<std::u16string> materials;
    bool sawModel = false;
    // A chunk starts with its tag, has its payload length at offset 12 and its payload after the
    // header. The loop stops when no full header is left.
    for (int at = 0; at + worldfile::kChunkHeaderSize <= size;) {
        int32_t length = 0;
        std::memcpy(&length, data + at + 12, 4);
        const std::string tag(reinterpret_cast<const char*>(data) + at, worldfile::kTagLength);
        Bytes payload(data + at + worldfile::kChunkHeaderSize, data + at + worldfile::kChunkHeaderSize + length);
        CMemoryStream in(payload.data(), static_cast<int>(payload.size()), false);
        if (tag == worldfile::kModelTag) {
            sawModel = true;
            ASSERT_EQ(readMain.read(&in, 0, worldfile::kPayloadVersion), kSceneReadOk);
            EXPECT_EQ(in.tellRead(), length);
        } else if (tag == worldfile::kMaterialTag) {
            int32_t n = 0;
            in.readInt(&n);
            // The count comes first in the table head. The seek skips the rest of the head, so
            // that the first material record is read from its start.
            in.seek(worldfile::kTableHeadSize, CStream::SeekSet);
            for (int i = 0; i < n; ++i) {
                CMaterial* m = g.engine->createMaterial();
                m->read(&in, 0, worldfile::kPayloadVersion);
                materials.emplace_back(m->getName().c_str(), static_cast<size_t>(m->getName().length()));
            }
        }
        // Advancing by the stored length, not by what was read, passes over chunks with other tags
        // and does not depend on how far a payload was read.
        at += worldfile::kChunkHeaderSize + length;
    }
    ASSERT_TRUE(sawModel);
    const std::vector<std::u16string> names = childNames(&readMain);
    EXPECT_EQ(names, childNames(top));
    // The four groups made above are the last children, whatever the main group held before them.
    // The names are taken from the end, so there must be at least four.
    ASSERT_GE(names.size(), 4u);
    const int n = readMain.getChildCount();
    EXPECT_EQ(std::vector<std::u16string>(names.end() - 4, names.end()),
              (std::vector<std::u16string>{u"source", u"reference", u"solid", u"omitted"}));
    auto* readSource = dynamic_cast<CGroup*>(readMain.getChild(n - 4));
    auto* readReference = dynamic_cast<CGroup*>(readMain.getChild(n - 3));
    auto* readSolid = dynamic_cast<CGroup*>(readMain.getChild(n - 2));
    auto* readOmitted = dynamic_cast<CGroup*>(readMain.getChild(n - 1));
    ASSERT_TRUE(readSource && readReference && readSolid && readOmitted);
    EXPECT_EQ(childNames(readSource), std::vector<std::u16string>{u"part"});
    EXPECT_EQ(readReference->getChildCount(), 0);
    EXPECT_EQ(readReference->getSourceObjectCode(), source->getCode());
    EXPECT_EQ(childNames(readSolid), std::vector<std::u16string>{u"room"});
    EXPECT_EQ(readOmitted->getChildCount(), 0);
    EXPECT_TRUE(readOmitted->isContentOmitted());

    // The list covers every material of the writing engine, not just stone and grass, and the
    // order has to match as well.
    std::vector<std::u16string> expected;
    for (int i = 0; i < f.engine->getMaterialCount(); ++i)
        expected.emplace_back(f.engine->getMaterial(i)->getName().c_str(),
                              static_cast<size_t>(f.engine->getMaterial(i)->getName().length()));
    EXPECT_EQ(materials, expected);
}

TEST(GroupRecord, FactoryCreatesByTypeIdAndWriterNamesTheSameIds)
{
    SceneFixture f;
    CGroup g(nullptr, &f.world);
    qel_refptr<CVertices> given = new CVertices(&g);
    // Fourteen of the eighteen ids make an object. The others, 6, 3, -1 and 0, must give null and
    // leave the group unchanged, which the final child count confirms.
    struct Case {
        int id;
        bool made;
    } cases[] = {{1, true},      {2, true},       {6, false},     {8, true},        {16, true},
                 {64, true},     {128, true},     {0x8000, true}, {0x100000, true}, {0x200000, true},
                 {0x40000, true}, {0x4000, true},  {0x10000, true}, {0x20000, true}, {0x80000, true},
                 {3, false},      {-1, false},    {0, false}};
    int expectedChildren = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The new object is already the last child of g when it is returned, with its parent and
        // world set.
        C3DObject* o = g.createChild(given.get(), c.id, nullptr, 0, 18);
        EXPECT_EQ(o != nullptr, c.made);
        if (!o)
            continue;
        ++expectedChildren;
        EXPECT_EQ(o->getParentGroup(), &g);
        EXPECT_EQ(o->getWorld(), &f.world);
        EXPECT_EQ(g.getChild(g.getChildCount() - 1), o);
        // Only persistent objects carry vertices, and those have to use the list passed in rather
        // than one of their own.
        if (auto* p = dynamic_cast<C3DPersistent*>(o)) {
            EXPECT_EQ(p->getVertices(), given.get());
        }
        // A terrain keeps its data in its segment files and a triangle model
        // is never written back: no record to write.
        EXPECT_EQ(CGroup::typeIdOf(o), c.id == 0x8000 || c.id == 0x40000 ? -1 : c.id);
    }
    EXPECT_EQ(g.getChildCount(), expectedChildren);
}
