// A recording game factory for the session's tests: NetGame, NetServer and
// NetClient doubles that write every call the session makes into one shared
// journal ("server.think 0.25", "client.keyPress 65", ...), in call order,
// and answer neutral values (or the values a test sets).
//
//   gametest::Journal journal;
//   qel_refptr<gametest::RecordingGame> game(new gametest::RecordingGame(&journal));
//   session->setGame(game.get());
//   session->startGame();
//   EXPECT_EQ(journal.back(), "client.create");
#pragma once

#include <string>
#include <vector>

#include "server/NetClient.h"
#include "server/NetGame.h"
#include "server/NetServer.h"
#include "text/TextConvert.h"

namespace gametest {

using Journal = std::vector<std::string>;

// std::to_string always writes six decimals, so the spare ones are cut to keep journal lines short
// and easy to compare: 0.25 becomes "0.250000" and then "0.25". Values too small for six decimals
// come out as "0".
inline std::string number(double value)
{
    std::string text = std::to_string(value);
    // The decimal point stops the loop, which protects the zeros of the whole part: 10 goes from
    // "10.000000" to "10." and not to "1".
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    // A whole number still ends in its point here, so "2." becomes "2".
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Calls that matter for the order of a session are noted, while the player value accessors and a
// few queries stay silent and answer constants. Nothing is simulated: no call changes what a later
// one returns, only the public answer fields do.
class RecordingServer : public QelGame::NetServer {
public:
    explicit RecordingServer(Journal* journal) : m_journal(journal) {}
    // Written from the destructor, so the journal must still exist when the server dies. A normal
    // teardown through the game reads "server.destroy", then "server.deleted".
    ~RecordingServer() override { note("server.deleted"); }

    void note(const std::string& line) { m_journal->push_back(line); }

    void loadVoxelContent() override { note("server.loadVoxelContent"); }
    void loadMaterialIDs(const CQelString&) override { note("server.loadMaterialIDs"); }
    void saveMaterialIDs(const CQelString&) override { note("server.saveMaterialIDs"); }
    bool materialIDFile(const CQelString&, CQelString&, std::string&) override
    {
        note("server.materialIDFile");
        // Both output arguments stay as the caller passed them.
        return false;
    }
    void think(double seconds) override { note("server.think " + number(seconds)); }
    void saveEntities(CXNode&) override { note("server.saveEntities"); }
    void loadEntities(CXNode&) override { note("server.loadEntities"); }
    void placePlayerAtStart() override { note("server.placePlayerAtStart"); }
    void printClassesAndAbilities() override {}
    void afterLoad() override { note("server.afterLoad"); }
    void wakeUpEntities(const CBox&) override { note("server.wakeUpEntities"); }
    QelGame::Entity* createEntityFromNetGroup(CQelOB*) override { return nullptr; }
    // True for every argument, and not noted, so polling it leaves no trace in the journal.
    bool isServerRunning(int) override { return true; }
    void insertPlayer(QelGame::NetPlayer*, bool) override { note("server.insertPlayer"); }
    void setPlayerNameAndMode(QelGame::NetPlayer*, const CQelString& name, bool creative) override
    {
        // The flag is spelled out as a word: name "Ann" with creative set gives
        // "server.setPlayerNameAndMode Ann creative".
        note("server.setPlayerNameAndMode " + toUtf8(name) + " " + (creative ? "creative" : "normal"));
    }
    void disconnectPlayer(QelGame::NetPlayer*) override { note("server.disconnectPlayer"); }
    bool hasEntityClass(const CQelString&) override { return false; }
    // The setters from here on drop their value and the getters do not read it back: after
    // setPlayerInt with 5, getPlayerInt still answers 0.
    void setPlayerBool(QelGame::NetPlayer*, int, bool) override {}
    bool getPlayerBool(QelGame::NetPlayer*, int) override { return false; }
    void setPlayerInt(QelGame::NetPlayer*, int, int) override {}
    int getPlayerInt(QelGame::NetPlayer*, int) override { return 0; }
    void setPlayerString(QelGame::NetPlayer*, int, const CQelString&) override {}
    CQelString getPlayerString(QelGame::NetPlayer*, int) override { return CQelString(); }
    void setPlayerFloat(QelGame::NetPlayer*, int, float) override {}
    float getPlayerFloat(QelGame::NetPlayer*, int) override { return 0; }
    void setPlayerVector(QelGame::NetPlayer*, int, const CVector3&) override {}
    CVector3 getPlayerVector(QelGame::NetPlayer*, int) override { return CVector3(0, 0, 0); }
    void executePlayerCommand(QelGame::NetPlayer*, int, const CQelString&, const CVector3&, int) override {}
    void setPlayerValueBool(QelGame::NetPlayer*, int, bool) override {}
    bool getPlayerValueBool(QelGame::NetPlayer*, int) override { return false; }
    void setPlayerValueInt(QelGame::NetPlayer*, int, int) override {}
    int getPlayerValueInt(QelGame::NetPlayer*, int) override { return 0; }
    void setPlayerValueString(QelGame::NetPlayer*, int, const CQelString&) override {}
    CQelString getPlayerValueString(QelGame::NetPlayer*, int) override { return CQelString(); }
    void setPlayerValueFloat(QelGame::NetPlayer*, int, float) override {}
    float getPlayerValueFloat(QelGame::NetPlayer*, int) override { return 0; }
    void setPlayerValueVector(QelGame::NetPlayer*, int, const CVector3&) override {}
    CVector3 getPlayerValueVector(QelGame::NetPlayer*, int) override { return CVector3(0, 0, 0); }
    void reservedOperation(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void sendPlayerKeys(QelGame::NetPlayer*, uint64_t keys) override
    {
        note("server.sendPlayerKeys " + std::to_string(keys));
    }
    void assignPhysicsMaterial(QelGame::NetMaterial* material) override
    {
        // A null material is written as "-", and the test for it comes before getName is called.
        note("server.assignPhysicsMaterial " + (material ? toUtf8(material->getName()) : std::string("-")));
    }
    void createEnvironmentEffects(int environment, QelGame::EnvironmentDescription*) override
    {
        note("server.createEnvironmentEffects " + std::to_string(environment));
    }
    // The float list is left as it came in, without an entry in the journal.
    void classifyEnvironment(QelGame::NetPlayer*, const TOstrelEnvironmentBlock&, std::vector<float>&) override {}
    // Both createEntity overloads write the same kind of line, so the journal does not show which
    // one was called. The position and rotation are not recorded either.
    QelGame::Entity* createEntity(const CQelString& className, const CVector3&, const QelGame::NetRotation&,
                                  CQelOB*) override
    {
        note("server.createEntity " + toUtf8(className));
        return entityAnswer;
    }
    QelGame::Entity* createEntity(const CQelString& name, const CVector3&, const QelGame::NetRotation&) override
    {
        note("server.createEntity " + toUtf8(name));
        return entityAnswer;
    }
    void savePlayer(CXNode&) override { note("server.savePlayer"); }
    void loadPlayer(CXNode&) override { note("server.loadPlayer"); }
    // Silent and adds no entities, unlike findEntitiesInBox below, which is noted but leaves its
    // list untouched as well.
    void findEntitiesTouchingBox(const CBox&, std::vector<QelGame::Entity*>&) override {}
    void saveEntity(QelGame::Entity*, CXNode&) override { note("server.saveEntity"); }
    QelGame::Entity* loadEntity(CXNode&) override
    {
        note("server.loadEntity");
        return entityAnswer;
    }
    void removeEntityFromWorld(QelGame::Entity*) override { note("server.removeEntityFromWorld"); }
    CBox getEntityBox(QelGame::Entity*) override { return boxAnswer; }
    CVector3 getEntityPosition(QelGame::Entity*) override { return positionAnswer; }
    void findEntitiesInBox(const CBox&, std::vector<QelGame::Entity*>&) override
    {
        note("server.findEntitiesInBox");
    }
    void addModServer(Orbendal::CModServer*) override {}
    QelGame::Entity* getBlockEntity(const CIVector3&) override { return entityAnswer; }

    // One pointer serves createEntity, loadEntity and getBlockEntity. The server never deletes it,
    // so the test keeps ownership, and while it is null those calls answer null.
    QelGame::Entity* entityAnswer = nullptr;
    // All six numbers differ, so a swapped corner or axis shows up in a comparison.
    CBox boxAnswer{1, 2, 3, 4, 5, 6};
    CVector3 positionAnswer{7, 8, 9};

private:
    Journal* m_journal;
};

// Works like RecordingServer, with the prefix "client.", so both sides can share one journal and
// their relative order stays visible.
class RecordingClient : public QelGame::NetClient {
public:
    explicit RecordingClient(Journal* journal) : m_journal(journal) {}
    // Needs the journal alive, as the server's destructor does.
    ~RecordingClient() override { note("client.deleted"); }
    CQelString getClassName() override { return CQelString(u"RecordingClient"); }

    void note(const std::string& line) { m_journal->push_back(line); }

    void think(double seconds) override { note("client.think " + number(seconds)); }
    void draw() override { note("client.draw"); }
    void draw3D() override { note("client.draw3D"); }
    void reservedA(void*) override {}
    CVector3 getReservedVectorA() override { return CVector3(0, 0, 0); }
    CVector3 getReservedVectorB() override { return CVector3(0, 0, 0); }
    double getFieldOfView() override { return 90; }
    void mousePosition(const QelGame::NetMouseEvent& e) override
    {
        note("client.mousePosition " + std::to_string(e.x) + " " + std::to_string(e.y));
    }
    void mouseWheel(const QelGame::NetMouseEvent&) override { note("client.mouseWheel"); }
    void mouseDown(const QelGame::NetMouseEvent& e) override { note("client.mouseDown " + std::to_string(e.button)); }
    void mouseUp(const QelGame::NetMouseEvent& e) override { note("client.mouseUp " + std::to_string(e.button)); }
    void keyDown(int32_t key, int32_t modifiers) override
    {
        // The key comes first and the modifiers second: key 65 with modifiers 2 reads
        // "client.keyDown 65 2".
        note("client.keyDown " + std::to_string(key) + " " + std::to_string(modifiers));
    }
    void keyUp(int32_t key, int32_t modifiers) override
    {
        note("client.keyUp " + std::to_string(key) + " " + std::to_string(modifiers));
    }
    void keyPress(char16_t character, int32_t modifiers) override
    {
        // The character is written as its code and not as a letter, so 'A' without modifiers gives
        // "client.keyPress 65 0".
        note("client.keyPress " + std::to_string(static_cast<int>(character)) + " " + std::to_string(modifiers));
    }
    void sendKeys(uint64_t keys) override { note("client.sendKeys " + std::to_string(keys)); }
    void removePlayer(QelGame::Entity*) override { note("client.removePlayer"); }
    void setPlayer(QelGame::Entity*) override { note("client.setPlayer"); }
    void updateHelpText() override {}
    void showHelpText(int32_t index, int32_t kind, const CQelString& text) override
    {
        // The text goes last, so spaces inside it cannot be confused with the two numbers before
        // it.
        note("client.showHelpText " + std::to_string(index) + " " + std::to_string(kind) + " " + toUtf8(text));
    }
    void reservedB(int32_t, int32_t) override {}
    void reservedC(int32_t, int32_t) override {}
    void reservedD(int32_t, int32_t) override {}
    void reservedE(int32_t, int32_t, int32_t) override {}
    void addModClient(Orbendal::CModClient*) override {}
    double getGameTime() override { return 0; }
    void receiveData(const void*, int32_t byteCount) override
    {
        // Only the size is kept; the bytes themselves are neither read nor copied.
        note("client.receiveData " + std::to_string(byteCount));
    }

private:
    Journal* m_journal;
};

// Makes recording servers and clients (the latter unless withClient is
// false), keeping the last ones made for the test to configure.
class RecordingGame : public QelGame::NetGame {
public:
    explicit RecordingGame(Journal* journal, bool withClient = true) : m_journal(journal), m_withClient(withClient)
    {
    }
    CQelString getClassName() override { return CQelString(u"RecordingGame"); }

    // The entry is written before the object exists. The new server is handed out as a raw pointer
    // and lives until it is passed to destroyServer; the game's own destructor does not free it.
    QelGame::NetServer* createServer(QelGame::NetSystem* system, QelGame::NetServerSystem* serverSystem) override
    {
        m_journal->push_back("server.create");
        entitySystem = system;
        this->serverSystem = serverSystem;
        // A second call overwrites this pointer without deleting the earlier server, which still
        // needs its own destroyServer.
        server = new RecordingServer(m_journal);
        return server;
    }
    QelGame::NetClient* createClient(QelGame::NetSystem*, QelGame::NetClientSystem* clientSystem) override
    {
        m_journal->push_back("client.create");
        this->clientSystem = clientSystem;
        // Without a client the session gets null, yet "client.create" is journaled and the client
        // system is kept all the same.
        client = m_withClient ? new RecordingClient(m_journal) : nullptr;
        return client;
    }
    void destroyClient(QelGame::NetClient* c) override
    {
        m_journal->push_back("client.destroy");
        // Cleared only when the latest client goes, so destroying an older one does not lose the
        // newer pointer.
        if (c == client)
            client = nullptr;
        // Deleting null is harmless, so a game without a client writes "client.destroy" with no
        // "client.deleted" after it.
        delete c;
    }
    void destroyServer(QelGame::NetServer* s) override
    {
        m_journal->push_back("server.destroy");
        if (s == server)
            server = nullptr;
        delete s;
    }

    // Null before creation and again after the matching destroy call, so a test should fetch these
    // anew after a restart. The three system pointers below are borrowed and keep their last value
    // after a destroy.
    RecordingServer* server = nullptr;
    RecordingClient* client = nullptr;
    QelGame::NetSystem* entitySystem = nullptr;
    QelGame::NetServerSystem* serverSystem = nullptr;
    QelGame::NetClientSystem* clientSystem = nullptr;

private:
    Journal* m_journal;
    bool m_withClient;
};

} // namespace gametest
