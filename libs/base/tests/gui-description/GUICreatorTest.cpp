// The base creator: every operation answers null and disposes a floating
// argument it does not keep, while an argument somebody holds stays alive.
#include <gtest/gtest.h>

#include <functional>

#include "containers/GrowList.h"
#include "gui-description/GUICreator.h"

namespace {

// Shared by the two counting classes below. The tests set it to 0 before each stretch they
// measure, because objects from an earlier step may have died in between.
int g_creatorDeaths = 0;

// Counts its own destruction.
template <class Base>
class DeathCounted : public Base {
public:
    // Passes the constructor arguments on by value, which is enough for the pointers used here.
    // With no arguments it serves as the default constructor.
    template <class... A>
    explicit DeathCounted(A... arguments) : Base(arguments...)
    {
    }
    // Overrides a virtual destructor, so the death is counted even when the object is deleted
    // through a base pointer, as happens once the table has turned it into a ReferenceQelOB.
    ~DeathCounted() override { ++g_creatorDeaths; }
};

class DeathCountedRow : public CBaseDesc {
public:
    DeathCountedRow() : CBaseDesc(nullptr) {}
    ~DeathCountedRow() override { ++g_creatorDeaths; }
};

// Stays null. The reference adapter in the table is given the address of this variable, so it has
// static storage and is there whenever an adapter is made.
qel_refptr<ReferenceQelOB> g_referenceTarget;
// Never destroyed: a watched list must not outlive the thread's undo control.
CReferenceList<ReferenceQelOB>* creatorTestList()
{
    static auto* list = new CReferenceList<ReferenceQelOB>();
    return list;
}

// One creator operation under test. Making the argument is kept apart from the call, so that the
// same call can be run with a fresh object, with a held one and with null.
struct DisposeCase {
    const char* operation;
    std::function<ReferenceQelOB*()> make;
    // The operations return pointers to different types. Turning them into void* gives the rows
    // one signature, and the test needs no more than a comparison with null.
    std::function<void*(CGUICreator&, ReferenceQelOB*)> call;
};

// The cast is not checked at run time: the type named in a row's call must be the type its make
// creates, or a base of it. A null pointer stays null, which the last call of the loop relies on.
template <class T>
T* argAs(ReferenceQelOB* object)
{
    return static_cast<T*>(object);
}

// Built on the first call and kept. A new creator operation that takes over an object needs a row
// here to be covered by the disposal test.
const std::vector<DisposeCase>& disposeCases()
{
    static const std::vector<DisposeCase> cases = {
        {"addCommand(source)", [] { return new DeathCounted<CCommandSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* { return c.addCommand(u"n", argAs<CCommandSource>(o)); }},
        {"addCommand(object)", [] { return new DeathCounted<ReferenceQelOB>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* { return c.addCommand(u"n", o, nullptr); }},
        {"addInt", [] { return new DeathCounted<CIntSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* { return c.addInt(u"n", 0, 9, argAs<CIntSource>(o)); }},
        {"addFloat", [] { return new DeathCounted<CFloatSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addFloat(u"n", 0.0f, 1.0f, argAs<CFloatSource>(o));
         }},
        {"addEnum", [] { return new DeathCounted<CIntSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             // The enumeration is null here, so the one death counted is that of the source. A
             // floating enumeration is tried in the second test.
             return c.addEnum(u"n", nullptr, argAs<CIntSource>(o), nullptr);
         }},
        {"addVector", [] { return new DeathCounted<CVectorSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addVector(u"n", 3, 0, CVector4(), CVector4(), argAs<CVectorSource>(o));
         }},
        {"addIVector", [] { return new DeathCounted<CIVectorSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addIVector(u"n", 2, 0, CIVector4(), CIVector4(), argAs<CIVectorSource>(o));
         }},
        {"addBool", [] { return new DeathCounted<CBoolSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* { return c.addBool(u"n", argAs<CBoolSource>(o)); }},
        {"addNull", [] { return new DeathCounted<CSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addNull(u"n", u"CBitmapReference", argAs<CSource>(o));
         }},
        {"addString", [] { return new DeathCounted<CStringSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* { return c.addString(u"n", argAs<CStringSource>(o)); }},
        {"addStringFlagged", [] { return new DeathCounted<CStringSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addStringFlagged(u"n", argAs<CStringSource>(o));
         }},
        {"addStringKind1", [] { return new DeathCounted<CStringSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addStringKind1(u"n", u"p", argAs<CStringSource>(o));
         }},
        {"addStringKind2", [] { return new DeathCounted<CStringSource>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addStringKind2(u"n", u"p", argAs<CStringSource>(o));
         }},
        {"addHotKey", [] { return new DeathCounted<CGeneralSource<THotKey>>(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addHotKey(u"n", argAs<CGeneralSource<THotKey>>(o));
         }},
        {"addReferenceList",
         [] { return new DeathCounted<CListReferenceAdapter<ReferenceQelOB>>(creatorTestList()); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             // The adapter is made for a concrete element type and passed as its untyped base,
             // with a list of one default class code.
             return c.addReferenceList(u"n", argAs<CBaseListReferenceAdapter>(o), {SCode()}, nullptr);
         }},
        {"addReference", [] { return new DeathCounted<CReferenceAdapter<ReferenceQelOB>>(&g_referenceTarget); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             return c.addReference(u"n", argAs<CBaseReferenceAdapter>(o), nullptr);
         }},
        {"addDescription", [] { return new DeathCountedRow(); },
         [](CGUICreator& c, ReferenceQelOB* o) -> void* {
             // This operation returns nothing, so the null is supplied by hand and the comparison
             // in the test holds trivially. For this row it is the death count that tells
             // something.
             c.addDescription(u"n", argAs<CBaseDesc>(o));
             return nullptr;
         }},
    };
    return cases;
}

} // namespace

TEST(GUICreatorBase, FloatingArgumentsAreDisposedAndHeldOnesLeftAlive)
{
    qel_refptr<CGUICreator> creator = new CGUICreator();
    for (const DisposeCase& c : disposeCases()) {
        SCOPED_TRACE(c.operation);
        g_creatorDeaths = 0;
        // Nobody holds the new object, so the creator has to dispose it before returning;
        // otherwise the count stays 0 and the object leaks.
        EXPECT_EQ(c.call(*creator, c.make()), nullptr);
        EXPECT_EQ(g_creatorDeaths, 1) << "a fresh argument is disposed";

        // Starts again from 0, since the fresh argument has just raised the count to 1.
        g_creatorDeaths = 0;
        // The pointer takes the first reference, which is what tells this object from the floating
        // one above. It lets go at the end of the loop body, and that death is wiped by the reset
        // at the top of the next round.
        qel_refptr<ReferenceQelOB> held = c.make();
        EXPECT_EQ(c.call(*creator, held.get()), nullptr);
        EXPECT_EQ(g_creatorDeaths, 0) << "a held argument stays";
        // A count of 1 is the test's own reference: whatever the creator took during the call it
        // has given back.
        EXPECT_EQ(held->getRefCount(), 1);
        // Null must be accepted as an argument too, with nothing to dispose.
        EXPECT_EQ(c.call(*creator, nullptr), nullptr);
    }
}

TEST(GUICreatorBase, TheOtherOperationsAnswerNullAndKeepNothing)
{
    // Lives on the stack and is not put into a counted pointer, unlike the creator of the test
    // above.
    CGUICreator creator;
    int i = 0;
    float f = 0;
    bool b = false;
    CQelString s;
    CVector2 v2;
    CVector3 v3;
    CVector4 v4;
    THotKey key;
    // The watched values are passed themselves while the plain variables are passed by address,
    // which selects different overloads of the same operation.
    CWatchedValue<int, true> wi;
    CWatchedValue<double, true> wd;
    CWatchedValue<float, true> wf;
    CWatchedValue<bool, true> wb;
    CWatchedValue<CQelString, true> ws;
    CWatchedValue<CVector2, true> wv2;
    CWatchedValue<CVector3, true> wv3;
    CWatchedValue<CVector4, true> wv4;

    g_creatorDeaths = 0;
    // Held by the test, so the calls below that receive it must leave it alive, while the one
    // given a new enumeration must dispose that.
    qel_refptr<CEnumeration> enumeration = new DeathCounted<CBasicEnumeration>();
    creator.setVisibilityRule(nullptr);
    creator.setVisibilityTrigger(true);
    // No group was opened; the call has to be harmless, and the current group is still null
    // afterwards.
    creator.endGroup();
    EXPECT_EQ(creator.getCurrentGroup(), nullptr);
    EXPECT_EQ(creator.getUndoDocument(), nullptr);
    EXPECT_EQ(creator.beginGroup(u"g", 1, 0, 8, nullptr), nullptr);
    EXPECT_EQ(creator.addSeparator(nullptr), nullptr);
    EXPECT_EQ(creator.addSeparator(u"n", nullptr), nullptr);
    EXPECT_EQ(creator.addLabel(u"n", nullptr), nullptr);
    EXPECT_EQ(creator.addInt(u"n", 0, 1, wi, nullptr), nullptr);
    EXPECT_EQ(creator.addInt(u"n", 0, 1, &i, nullptr), nullptr);
    EXPECT_EQ(creator.addFloat(u"n", 0, 1, &f, nullptr), nullptr);
    EXPECT_EQ(creator.addFloat(u"n", 0, 1, wd, nullptr), nullptr);
    EXPECT_EQ(creator.addFloat(u"n", 0, 1, wf, nullptr), nullptr);
    EXPECT_EQ(creator.addEnum(u"n", enumeration, wi, nullptr), nullptr);
    EXPECT_EQ(creator.addEnum(u"n", enumeration, &i, nullptr), nullptr);
    // The first floating enumeration of this test. The two calls before it got the held one and
    // added no death, so the count goes from 0 to 1 here.
    EXPECT_EQ(creator.addEnum(u"n", new DeathCounted<CBasicEnumeration>(), &i, nullptr), nullptr);
    EXPECT_EQ(g_creatorDeaths, 1) << "a floating enumeration is disposed like every other argument";
    EXPECT_EQ(creator.addVector(u"n", 0, v4, v4, &v4, nullptr), nullptr);
    EXPECT_EQ(creator.addVector(u"n", 0, v4, v4, &v3, nullptr), nullptr);
    EXPECT_EQ(creator.addVector(u"n", 0, v4, v4, &v2, nullptr), nullptr);
    EXPECT_EQ(creator.addVector(u"n", 0, v4, v4, wv4, nullptr), nullptr);
    EXPECT_EQ(creator.addVector(u"n", 0, v4, v4, wv3, nullptr), nullptr);
    EXPECT_EQ(creator.addVector(u"n", 0, v4, v4, wv2, nullptr), nullptr);
    EXPECT_EQ(creator.addBool(u"n", &b, nullptr), nullptr);
    EXPECT_EQ(creator.addBool(u"n", wb, nullptr), nullptr);
    EXPECT_EQ(creator.addString(u"n", ws, nullptr), nullptr);
    EXPECT_EQ(creator.addString(u"n", &s, nullptr), nullptr);
    EXPECT_EQ(creator.addStringFlagged(u"n", ws, nullptr), nullptr);
    EXPECT_EQ(creator.addStringFlaggedWatched(u"n", ws, nullptr), nullptr);
    EXPECT_EQ(creator.addStringKind1(u"n", u"p", ws, nullptr), nullptr);
    EXPECT_EQ(creator.addStringKind1(u"n", u"p", &s, nullptr), nullptr);
    EXPECT_EQ(creator.addStringKind2(u"n", u"p", ws, nullptr), nullptr);
    EXPECT_EQ(creator.addHotKey(u"n", &key, nullptr), nullptr);
    EXPECT_EQ(creator.addTreeView(u"n", nullptr, nullptr, nullptr), nullptr);
    // Checked before the release below: a reference left behind by a call would show as 2 and
    // would keep the enumeration alive past the next line.
    EXPECT_EQ(enumeration->getRefCount(), 1);
    enumeration = nullptr;
    EXPECT_EQ(g_creatorDeaths, 2) << "the held enumeration lived until released";
}
