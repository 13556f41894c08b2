// The mod parts' base classes and the access objects. The order in which the
// game calls the hooks is held by the game's own server and client tests
// (ServerTest, ClientTest).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Access.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"

using namespace Orbendal;

namespace {

using Journal = std::vector<std::string>;

// Each overridden hook appends one line to a journal the test owns, so a test can read back which
// part was called, with what and in what order. The pointer arguments are ignored, which is why
// the tests may pass nullptr for all of them.
class RecordingServer : public CModServer {
public:
    // The tag is kept by value but the journal by reference: the journal must outlive the part,
    // while whatever supplied the tag may go earlier.
    RecordingServer(std::string tag, Journal& journal) : m_tag(std::move(tag)), m_journal(journal) {}
    void loadOzeEntities(ReferenceADR*) override { note("loadOzeEntities"); }
    void loadNormalEntities(ReferenceADR*) override { note("loadNormalEntities"); }
    void loadGlobalMaterials(ReferenceADR*) override { note("loadGlobalMaterials"); }
    void loadGenerateEntities(SOstrelDistributionInfo*, ReferenceADR*) override { note("loadGenerateEntities"); }
    // std::to_string prints a double with six decimals, so think(1.0) on a part tagged A is
    // recorded as "A server think 1.000000". Expected strings have to use that form.
    void think(double s, ReferenceADR*) override { note("think " + std::to_string(s)); }
    void beforeDestroy(ReferenceADR*) override { note("beforeDestroy"); }
    void afterDestroy(ReferenceADR*) override { note("afterDestroy"); }
    void init(ReferenceADR*) override { note("init"); }
    void savePlayer(EntityInterface*, CXNode*, ReferenceADR*) override { note("savePlayer"); }
    void loadPlayer(EntityInterface*, CXNode*, ReferenceADR*) override { note("loadPlayer"); }
    void insertPlayer(NetPlayer*, EntityInterface*, ReferenceADR*) override { note("insertPlayer"); }
    void disconnectPlayer(NetPlayer*, EntityInterface*, ReferenceADR*) override { note("disconnectPlayer"); }

private:
    void note(const std::string& what) { m_journal.push_back(m_tag + " server " + what); }
    std::string m_tag;
    Journal& m_journal;
};

// The client counterpart of RecordingServer. Its lines carry " client " after the tag, so both
// parts of one mod can share a journal and still be told apart.
class RecordingClient : public CModClient {
public:
    RecordingClient(std::string tag, Journal& journal) : m_tag(std::move(tag)), m_journal(journal) {}
    void think(double s, ReferenceADR*) override { note("think " + std::to_string(s)); }
    void predraw(double, ReferenceADR*) override { note("predraw"); }
    void draw(double, ReferenceADR*) override { note("draw"); }
    void init(ReferenceADR*) override { note("init"); }
    void beforeDestroy(ReferenceADR*) override { note("beforeDestroy"); }
    void afterDestroy(ReferenceADR*) override { note("afterDestroy"); }
    void mouseWheel(NetMouseEvent*) override { note("mouseWheel"); }
    void mouseDown(NetMouseEvent*) override { note("mouseDown"); }
    void mouseUp(NetMouseEvent*) override { note("mouseUp"); }
    void keyDown(int32_t key, void*) override { note("keyDown " + std::to_string(key)); }
    void keyUp(int32_t key, void*) override { note("keyUp " + std::to_string(key)); }
    // The character is recorded as its numeric code unit, so u'A' gives "keyPress 65" and the
    // journal needs no text conversion.
    void keyPress(char16_t c, void*) override { note("keyPress " + std::to_string(static_cast<unsigned>(c))); }
    void sendKeys(uint64_t keys) override { note("sendKeys " + std::to_string(keys)); }

private:
    void note(const std::string& what) { m_journal.push_back(m_tag + " client " + what); }
    std::string m_tag;
    Journal& m_journal;
};

// A mod that creates both parts, or only the client part.
class RecordingMod : public CModInterface {
public:
    // With withServer false the mod acts as one that has a client part only.
    RecordingMod(std::string tag, Journal& journal, bool withServer)
        : m_tag(std::move(tag)), m_journal(journal), m_withServer(withServer)
    {
    }
    CModServer* createServer(CServerAccess* access, ReferenceADR* context) override
    {
        // The base class supplies the answer for a missing server part, which is nullptr as
        // BaseClassesCreateNothing checks.
        if (!m_withServer)
            return CModInterface::createServer(access, context);
        // The part gets its own copy of the tag and no pointer back to the mod, so it can go on
        // recording after the mod is deleted. The raw pointer returned here is meant to be put
        // into a qel_refptr by the caller.
        return new RecordingServer(m_tag, m_journal);
    }
    CModClient* createClient(CClientAccess*, ReferenceADR*) override { return new RecordingClient(m_tag, m_journal); }

private:
    std::string m_tag;
    Journal& m_journal;
    bool m_withServer;
};

// A mod overrides just the factories for the parts it has; the others must answer nullptr, also
// when they get neither an access object nor a context.
TEST(ModHooks, BaseClassesCreateNothing)
{
    qel_refptr<CModInterface> mod(new CModInterface());
    EXPECT_EQ(mod->createServer(nullptr, nullptr), nullptr);
    EXPECT_EQ(mod->createClient(nullptr, nullptr), nullptr);
    EXPECT_EQ(mod->createGUI(nullptr, nullptr), nullptr);
    EXPECT_EQ(mod->createEngine(nullptr, nullptr), nullptr);
}

// The game's server and client call the hooks of their mod parts in the
// order ServerTest and ClientTest hold; here only what a part owes to its
// holder: it outlives the mod object that made it.
TEST(ModHooks, PartOutlivesItsCreatorWhileAttached)
{
    // Declared before the list of parts, so it is destroyed after them; the parts hold a reference
    // to it.
    Journal journal;
    std::vector<qel_refptr<CModServer>> attached;
    {
        qel_refptr<CModInterface> mod(new RecordingMod("A", journal, true));
        qel_refptr<CModServer> part(mod->createServer(nullptr, nullptr));
        // The second holder is built from the raw pointer. That works because the count lives in
        // the object itself: part holds one reference and the list entry another, which makes 2.
        attached.emplace_back(part.get());
        EXPECT_EQ(part->getRefCount(), 2);
    }
    // An assertion and not an expectation, because the lines below index the list and must not run
    // when it is empty.
    ASSERT_EQ(attached.size(), 1u);
    // The inner scope has dropped both the mod and the local reference, so the list entry is the
    // last holder.
    EXPECT_EQ(attached[0]->getRefCount(), 1);
    // Calling a hook shows that the part still works without its creator: the line carries the tag
    // the part copied from the mod.
    attached[0]->think(1.0, nullptr);
    EXPECT_EQ(journal.back(), "A server think 1.000000");
}

TEST(ModHooks, ClassNames)
{
    // The temporary qel_refptr lives until the end of the full expression, so the object still
    // exists while its class name is read and converted, and is released right after.
    EXPECT_EQ(toUtf8(qel_refptr<CModServer>(new CModServer())->getClassName()), "CModServer");
    EXPECT_EQ(toUtf8(qel_refptr<CModClient>(new CModClient())->getClassName()), "CModClient");
    EXPECT_EQ(toUtf8(qel_refptr<CModGUI>(new CModGUI())->getClassName()), "CModGUI");
    EXPECT_EQ(toUtf8(qel_refptr<CModEngine>(new CModEngine())->getClassName()), "CModEngine");
    EXPECT_EQ(toUtf8(qel_refptr<CModInterface>(new CModInterface())->getClassName()), "CModInterface");
}

// ------------------------------------------------------------ access objects

TEST(ModAccess, BaseClientAccessAnswersZero)
{
    // Built without an owner or a game, the base class has to give neutral answers, so that a
    // caller gets zeros and a null canvas instead of a failure.
    qel_refptr<CClientAccess> access(new CClientAccess());
    const CVector3 position = access->getCameraPosition();
    const CVector3 rotation = access->getCameraRotation();
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(rotation.y, 0.0f);
    EXPECT_EQ(rotation.z, 0.0f);
    EXPECT_EQ(access->getGameTime(), 0.0);
    EXPECT_EQ(access->getCanvas(), nullptr);
    EXPECT_EQ(toUtf8(access->getClassName()), "CClientAccess");
}

// A game's client access in the way the session writes it: it answers from
// the game until detached.
class GameClientAccess : public CClientAccess {
public:
    // The time is read through the pointer at each call and is not owned, so the pointed-to value
    // must stay valid until the access is detached. The owner goes to the base class, which holds
    // a reference to it.
    explicit GameClientAccess(const double* gameTime, ReferenceADR* owner) : CClientAccess(owner), m_time(gameTime) {}
    double getGameTime() override { return m_time ? *m_time : 0.0; }
    int detachCalls = 0;

protected:
    // The hook through which a derived access drops its links to the game. Clearing the pointer
    // makes getGameTime fall back to 0.0, and the counter lets the test see how often detach gets
    // here.
    void onDetach() override
    {
        ++detachCalls;
        m_time = nullptr;
    }

private:
    const double* m_time;
};

// Checks the end of an access that is still referenced: detaching gives up the owner and the game
// at once, while the object itself stays usable and answers like the base class.
TEST(ModAccess, DetachReleasesOwnerAndGame)
{
    qel_refptr<ReferenceADR> owner(new ReferenceADR());
    double gameTime = 12.5;
    qel_refptr<GameClientAccess> access(new GameClientAccess(&gameTime, owner.get()));
    // One reference is the test's own, the other belongs to the access.
    EXPECT_EQ(owner->getRefCount(), 2);
    EXPECT_EQ(access->getOwner(), owner.get());
    EXPECT_EQ(access->getGameTime(), 12.5);
    EXPECT_FALSE(access->isDetached());

    access->detach();
    // A second detach must do nothing; the call counter below stays at 1 because onDetach runs for
    // the first call only.
    access->detach();
    EXPECT_TRUE(access->isDetached());
    EXPECT_EQ(access->detachCalls, 1);
    EXPECT_EQ(owner->getRefCount(), 1);
    EXPECT_EQ(access->getOwner(), nullptr);
    // The local variable still holds 12.5, so the zero shows that the access no longer reads it.
    EXPECT_EQ(access->getGameTime(), 0.0);
    EXPECT_EQ(access->getCameraPosition().x, 0.0f);
}

// The other way to give up an owner: no detach call, just the last reference to the access going
// away at the end of the inner scope.
TEST(ModAccess, OwnerIsReleasedWithTheAccess)
{
    qel_refptr<ReferenceADR> owner(new ReferenceADR());
    {
        qel_refptr<CGUIAccess> gui(new CGUIAccess(owner.get()));
        qel_refptr<CEngineAccess> engine(new CEngineAccess());
        // Only the GUI access was given the owner, so the count is the test's reference plus one;
        // the engine access was built without an owner and adds nothing.
        EXPECT_EQ(owner->getRefCount(), 2);
        EXPECT_EQ(engine->getOwner(), nullptr);
    }
    EXPECT_EQ(owner->getRefCount(), 1);
}

} // namespace
