// Entity class files written by an independent script (tests/scripts/
// class_files.py, ElementTree) are opened in the class graph, laid out,
// edited and saved back: every value that was not edited reads as written,
// and the saved file is XML that xmllint parses.
#include <gtest/gtest.h>

#include <filesystem>

#include "canvas/RecordingCanvas.h"
#include "font/FixedTestFont.h"
#include "gamedir/GameFile.h"
#include "graph/EntityClassDataModel.h"
#include "io/ObjectFile.h"
#include "model/GameCanvas.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "support/DescribedModuls.h"
#include "support/GameFolderFixture.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace QelEditor;

namespace {

std::string script() { return std::string(ORB_SOURCE_ROOT) + "/apps/space/editor/tests/scripts/class_files.py"; }

class ClassFileRoundTrip : public entitytest::GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        entitytest::describedStore();
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
    }
    void paint(CEntityClassDataModel* model)
    {
        qel_refptr<CGameCanvas> game(new CGameCanvas());
        game->setCanvas(&canvas);
        game->setVisibleRect(CRect(-5000, -5000, 5000, 5000));
        model->paint(game.get(), nullptr);
    }
    static EntityModulInstance* modul(GameEntityInstance* entity, const char16_t* name)
    {
        return entity->findModul(CQelString(name));
    }
    template <class T>
    static T* member(EntityClassInstance* m, const char16_t* name)
    {
        return dynamic_cast<T*>(m->findProperty(CQelString(name)));
    }
    static CVector2 middle(CEntityClassDataModel* model, EntityModulProperty* p)
    {
        return model->findSlot(p)->row.center() + CVector2(20, 0);
    }

    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
};

TEST_F(ClassFileRoundTrip, OpensLaysOutEditsAndSavesBack)
{
    const std::string game = (dir / "game").string();
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "write", game}), 0);
    mount();
    this->game->scan();
    ASSERT_EQ(this->game->load(), 0);
    auto* file = dynamic_cast<GameEntityFile*>(this->game->findFile(CQelString(u"relay.xmlentity")));
    ASSERT_NE(file, nullptr);
    GameEntityInstance* entity = file->getObject();
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(entity->getModulCount(), 4);

    qel_refptr<CEntityClassDataModel> model(new CEntityClassDataModel(entity, nullptr));
    paint(model.get());
    EXPECT_EQ(model->getObjectCount(), 5); // the leaf inside the sensor too
    // B's input from A, S's event to S2: two segments between top-level
    // boxes; A's pointer at the leaf: one more, and one down into S.
    EXPECT_EQ(model->getRootDescription()->lines.getCount(), 3);
    EntityModulInstance* s = modul(entity, u"S");
    EXPECT_EQ(model->getDescription(s)->lines.getCount(), 1);
    EXPECT_EQ(member<EntityModulEvent>(s, u"OnHit")->getEntryCount(), 1);
    EXPECT_EQ(s->getChild(0)->getSize(), CVector2(190, 40));

    // The edit: A's second input reads B's output.
    EntityModulInstance* a = modul(entity, u"A");
    EntityModulInstance* b = modul(entity, u"B");
    SEditorMouseEvent press, release;
    const CVector2 from = middle(model.get(), member<EntityModulProperty>(a, u"In2"));
    const CVector2 to = middle(model.get(), member<EntityModulProperty>(b, u"Out"));
    press.x = from.x, press.y = from.y, release.x = to.x, release.y = to.y;
    model->connect(press, release, -1);
    model->setChanged();
    paint(model.get());
    ASSERT_EQ(member<EntityModulNormalProperty>(a, u"In2")->getIValueType(), ivLink);
    EXPECT_EQ(model->getRootDescription()->lines.getCount(), 4);

    ASSERT_EQ(this->game->save(), 0);
    const std::string original = game + "/classes/relay.xmlentity";
    const std::string saved = (dir / "user/classes/relay.xmlentity").string();
    ASSERT_TRUE(std::filesystem::exists(saved));
    std::string differences;
    EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "compare", original, saved, "A/In2"}, &differences),
              0)
        << differences;
    EXPECT_EQ(testsupport::runTool({"xmllint", "--noout", saved}), 0);
    EXPECT_EQ(testsupport::runTool({"xmllint", "--noout", (dir / "user/gamedesc.xml").string()}), 0);
    // The edit itself is in the file; what was not edited compares as written
    // also against a file without it.
    std::string unedited;
    EXPECT_NE(testsupport::runTool({"/usr/bin/python3", script(), "compare", original, saved}, &unedited), 0);
    EXPECT_NE(unedited.find("IValueType"), std::string::npos) << unedited;

    CQelOB* object = nullptr;
    ASSERT_EQ(loadObjectFromXMLFile(fromUtf8(saved), nullptr, &object), 0);
    qel_refptr<GameEntityInstance> reread(dynamic_cast<GameEntityInstance*>(object));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(member<EntityModulNormalProperty>(modul(reread.get(), u"A"), u"In2")->getSource(),
              member<EntityModulIDProperty>(b, u"Out")->getID());
}

} // namespace
