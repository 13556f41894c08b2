// The shader contract: the calling order of the scene manager over its
// shaders' interfaces, pass slots, the default vertex description, the
// change tracker, the program map and the property copies.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ComposeTestParts.h"
#include "canvas/RecordingCanvas.h"
#include "scene/RecordingSceneManager.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/forward/AlphaBlendState.h"
#include "shader/forward/ProgramManager.h"
#include "shader/forward/PropertyCopy.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SimpleShader.h"
#include "shader/forward/UpdateSystem.h"
#include "software/BinBitmap.h"
#include "vertex/VertexDescription.h"

using scenemanager::BaseInstance;
using scenemanager::PixelMaterial;
using scenemanager::Shader;
using testsupport::NamedParameters;
using testsupport::RecordingCanvas;
using testsupport::RecordingSceneManager;
using testsupport::RecordingShaderInterface;
using Calls = std::vector<std::string>;

namespace {

// NaN compares unequal to itself, so a copy that already holds it still reports a change when it
// is assigned again.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Two shaders A and B with a recording interface each for pass 0, materials
// a1, a2 of A and b1 of B, two instances.
struct ContractScene : ::testing::Test {
    // Members are built in this order and destroyed in reverse. The canvas must come first: the
    // scene takes its address and both interfaces write into its journal, so it has to outlive
    // them all.
    RecordingCanvas canvas;
    RecordingSceneManager scene{&canvas};
    qel_refptr<Shader> shaderA = scene.createShader();
    qel_refptr<Shader> shaderB = scene.createShader();
    // Both interfaces write into the one journal of the canvas, so the calls of A and B form a
    // single sequence and their order across a shader change can be compared.
    qel_refptr<RecordingShaderInterface> a = new RecordingShaderInterface(&canvas.journal(), "A");
    qel_refptr<RecordingShaderInterface> b = new RecordingShaderInterface(&canvas.journal(), "B");
    qel_refptr<PixelMaterial> a1, a2, b1;
    qel_refptr<BaseInstance> first = new BaseInstance, second = new BaseInstance;

    // The journal is cleared last, so the installing and creating calls above do not show up in a
    // test that reads the journal directly.
    void SetUp() override
    {
        shaderA->setShaderInterface(0, a);
        shaderB->setShaderInterface(0, b);
        a1 = scene.createMaterial(shaderA, new NamedParameters("a1"), 0);
        a2 = scene.createMaterial(shaderA, new NamedParameters("a2"), 0);
        b1 = scene.createMaterial(shaderB, new NamedParameters("b1"), 0);
        canvas.clearJournal();
    }
    // The interface calls of one step.
    template <class F>
    Calls step(F f)
    {
        // Cleared before the step, not after it: the result holds what f caused and nothing from
        // earlier steps, and the journal can still be read afterwards.
        canvas.clearJournal();
        f();
        Calls out;
        // rfind with position 0 can match only at the start, so this is a prefix test. The scene's
        // own entries go, the calls of the interfaces and the canvas stay in order.
        for (const std::string& c : canvas.journal().calls())
            if (c.rfind("scene.", 0) != 0)
                out.push_back(c);
        return out;
    }
};

// All steps act on one scene, and each expectation builds on the state the steps before it left.
// Moving or removing a row changes what the later rows must expect.
TEST_F(ContractScene, MaterialAndInstanceChangesCallTheInterfacesInOrder)
{
    // The action is stored as a function so that step() can clear the journal before it runs; what
    // names the row in a failure.
    struct Step {
        const char* what;
        std::function<void()> act;
        Calls expected;
    };
    // A repeated material or instance causes no calls. A change within one shader leaves and
    // applies without end and begin; a change of shader ends the old one before the new one
    // begins. The instance is remembered by the scene: B sets one up at once although setInstance
    // ran while A was current, and the last row sets one up that was given while no shader was
    // active.
    const std::vector<Step> steps = {
        {"first material", [&] { scene.setMaterialState(a1); }, {"A.begin()", "A.applyMaterial(a1)"}},
        {"same material", [&] { scene.setMaterialState(a1); }, {}},
        {"other material of the same shader", [&] { scene.setMaterialState(a2); },
         {"A.leaveMaterial(a1)", "A.applyMaterial(a2)"}},
        {"an instance", [&] { scene.setInstance(first); }, {"A.setupInstance(a2)"}},
        {"the same instance", [&] { scene.setInstance(first); }, {}},
        {"another shader", [&] { scene.setMaterialState(b1); },
         {"A.leaveMaterial(a2)", "A.end()", "B.begin()", "B.applyMaterial(b1)", "B.setupInstance(b1)"}},
        {"another instance", [&] { scene.setInstance(second); }, {"B.setupInstance(b1)"}},
        {"leaving", [&] { scene.setMaterialState(b1, true); }, {"B.leaveMaterial(b1)", "B.end()"}},
        {"an instance with no shader", [&] { scene.setInstance(first); }, {}},
        {"again after leaving", [&] { scene.setMaterialState(a1); },
         {"A.begin()", "A.applyMaterial(a1)", "A.setupInstance(a1)"}},
    };
    for (const Step& s : steps)
        EXPECT_EQ(step(s.act), s.expected) << s.what;
    // The last row began A and did not end it, while B was ended by the leaving step.
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());
}

TEST_F(ContractScene, ACurrentMaterialThatCannotDrawIsReportedAndTheSceneHoldsItsMaterial)
{
    EXPECT_TRUE(scene.setMaterialState(a1));
    // From here on the interface of A refuses to draw, and the flag stays down until the end of
    // the test.
    a->drawable = false;
    EXPECT_FALSE(scene.setMaterialState(a2));
    EXPECT_FALSE(scene.setMaterialState(nullptr));
    // The scene's references keep a material alive that the caller dropped.
    scene.setMaterialState(b1);
    // The raw pointer is taken before the fixture drops its reference, so that the object the
    // scene still names can be compared afterwards.
    PixelMaterial* raw = b1.get();
    b1 = nullptr;
    EXPECT_EQ(scene.getCurrentMaterial(), raw);
    // Leaving b1 after the caller dropped it still logs its name. A is still marked as not
    // drawable, yet begin and applyMaterial are called: the flag affects the reported result, not
    // the calls.
    EXPECT_EQ(step([&] { scene.setMaterialState(a1); }),
              (Calls{"B.leaveMaterial(b1)", "B.end()", "A.begin()", "A.applyMaterial(a1)"}));
}

TEST_F(ContractScene, APassWithoutInterfaceMakesEveryDispatcherANoOp)
{
    // Pass 1 has no interface; pass 40 lies outside the 32 slots.
    for (int pass : {1, 31, 32, 40, -1}) {
        // 31 is the last valid slot, 32 the first one past the end and -1 lies below the range.
        // The scene accepts all of them as its pass, so the dispatchers have to cope with each.
        scene.setPass(pass);
        // Without an argument the shader answers for the scene's current pass, so setPass must
        // come first.
        EXPECT_FALSE(shaderA->hasShaderInterface()) << pass;
        // One step covers a first material, a change within a shader, a change of shader, two
        // instances and null for both, and none may reach an interface.
        EXPECT_EQ(step([&] {
                      scene.setMaterialState(a1);
                      scene.setInstance(first);
                      scene.setMaterialState(a2);
                      scene.setMaterialState(b1);
                      scene.setInstance(second);
                      scene.setMaterialState(nullptr);
                      scene.setInstance(nullptr);
                  }),
                  Calls{})
            << pass;
        // ~0 meets any nonzero pass mask, so the refusal comes from the missing interface and not
        // from the mask.
        EXPECT_FALSE(scene.drawsMaterial(a1, ~0)) << pass;
    }
    // An index outside 0 to 31 is refused with false, and reading such a slot gives null.
    EXPECT_FALSE(shaderA->setShaderInterface(32, a));
    EXPECT_FALSE(shaderA->setShaderInterface(-1, a));
    EXPECT_EQ(shaderA->getShaderInterface(32), nullptr);
    // The same interface may sit in several slots: A now fills slot 0 and slot 31, and the getter
    // without an argument follows the scene's pass to 31.
    EXPECT_TRUE(shaderA->setShaderInterface(31, a));
    scene.setPass(31);
    EXPECT_EQ(shaderA->getShaderInterface(), a.get());
}

TEST_F(ContractScene, DrawsAMaterialOnlyWhenMaskInterfaceAndPassAgree)
{
    // A new shader has pass mask 1, which shares a bit with stage 1.
    EXPECT_TRUE(scene.drawsMaterial(a1, 1));
    EXPECT_FALSE(scene.drawsMaterial(a1, 2)); // mask 1 does not meet stage 2
    // Mask 2 and stages 3 share bit 2, so a partial overlap is enough.
    shaderA->setPassMask(2);
    EXPECT_TRUE(scene.drawsMaterial(a1, 3));
    a->supported = false;
    EXPECT_FALSE(scene.drawsMaterial(a1, 3));
    // Four questions about a1 gave three entries: the one with stage 2 failed on the mask before
    // the interface was asked. The 0 is the scene's pass.
    EXPECT_EQ(canvas.journal().calls("A."), (Calls{"A.supportsPass(0)", "A.supportsPass(0)", "A.supportsPass(0)"}));
    EXPECT_FALSE(scene.drawsMaterial(nullptr, 3));
}

// Checks ownership by counting references, so a temporary qel_refptr kept alive in this test would
// shift the expected numbers.
TEST_F(ContractScene, InstallingAnInterfaceTwiceKeepsOneReferenceAndGivesItTheCanvas)
{
    qel_refptr<RecordingShaderInterface> c = new RecordingShaderInterface(&canvas.journal(), "C");
    shaderA->setShaderInterface(3, c);
    shaderA->setShaderInterface(3, c);
    EXPECT_EQ(c->getRefCount(), 2); // ours and the slot's
    EXPECT_EQ(c->getCanvas(), &canvas);
    // Null empties the slot and gives back its reference, leaving the one held by the local c.
    shaderA->setShaderInterface(3, nullptr);
    EXPECT_EQ(c->getRefCount(), 1);
    EXPECT_EQ(a->getRefCount(), 2);
    shaderA = nullptr; // the shader's destructor drops its slots
    EXPECT_EQ(a->getRefCount(), 2); // a1 and a2 still hold the shader
    // These are the last references to shader A. When both are gone the shader is destroyed, its
    // slot 0 lets go, and only the fixture's own reference to the interface is left.
    a1 = nullptr;
    a2 = nullptr;
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST(SceneShader, NewShaderHasTheUnfinishedDefaultLayoutAndSimpleShaderFinishesIt)
{
    RecordingCanvas canvas;
    RecordingSceneManager scene(&canvas);
    qel_refptr<Shader> shader = scene.createShader();
    EXPECT_EQ(shader->getPassMask(), 1);
    EXPECT_EQ(shader->getCategory(), 0);
    EXPECT_FALSE(shader->getFlag());
    EXPECT_EQ(shader->getOutputVertexDescription(), nullptr);
    CQelVertexDescription* layout = shader->getVertexDescription();
    ASSERT_NE(layout, nullptr);
    // Two elements of three 4-byte values: the second starts at byte 12 and ends at 12 + 12 = 24,
    // the stride.
    EXPECT_EQ(layout->getStride(), 24);
    ASSERT_EQ(layout->getElementCount(), 2);
    EXPECT_EQ(layout->getElement(0).usage, 0);
    EXPECT_EQ(layout->getElement(1).usage, 1);
    EXPECT_EQ(layout->getElement(1).offset, 12);
    EXPECT_EQ(layout->getElement(1).count, 3);
    EXPECT_FALSE(layout->isFinished());

    qel_refptr<Shader> simple = createSimpleShader(&scene);
    ASSERT_NE(simple.get(), nullptr);
    EXPECT_TRUE(simple->getVertexDescription()->isFinished());
    // The cast gives null for another interface type, so the assertion below has to stop the test
    // before plain is used.
    auto* plain = dynamic_cast<SimpleShader*>(simple->getShaderInterface(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getCanvas(), &canvas);
    // Every operation keeps its default behaviour.
    qel_refptr<PixelMaterial> m = scene.createMaterial(simple, nullptr, 7);
    // Cleared here so that the check for "set" calls further down covers just the material change
    // and the leaving.
    canvas.clearJournal();
    EXPECT_TRUE(scene.setMaterialState(m));
    EXPECT_TRUE(plain->isActive());
    EXPECT_TRUE(plain->hasMaterial());
    // The second argument asks to leave the current material, which resets both the active and the
    // material state.
    scene.setMaterialState(nullptr, true);
    EXPECT_FALSE(plain->isActive());
    EXPECT_FALSE(plain->hasMaterial());
    EXPECT_EQ(canvas.journal().calls("set"), Calls{}); // no canvas state was touched
    EXPECT_EQ(plain->getInputVertexSize(), 0);
    EXPECT_EQ(plain->getOutputVertexSize(), 0);
}

namespace {

// A property that notes, whenever a configuration resets it, the reference
// counts of the material, the light and the configuration the draw-time
// record names (its clones note into the same list).
struct RecordCounts {
    // -1 stands for a null pointer in the record, which no live object's count can be mistaken
    // for.
    int material, light, configuration;
    // Compares all three counts, so whole records can be checked in one expectation.
    bool operator==(const RecordCounts&) const = default;
};
class CountNotingProperty : public CComposeBaseProperty {
public:
    explicit CountNotingProperty(std::shared_ptr<std::vector<RecordCounts>> seen) : m_seen(std::move(seen)) {}
    CountNotingProperty* clone() const override { return new CountNotingProperty(m_seen); }
    int32_t getPropertyType() const override { return 933; }
    // The counts are read during the call, while the record is in use. A record that took
    // references would show each count one higher here.
    void resetRenderState(CPropertyLoadInfo& info) override
    {
        m_seen->push_back({info.material ? info.material->getRefCount() : -1,
                           info.light ? info.light->getRefCount() : -1,
                           info.configuration ? info.configuration->getRefCount() : -1});
    }

private:
    // Shared with the test, which reads the list through its own pointer however many clones the
    // configuration makes or deletes.
    std::shared_ptr<std::vector<RecordCounts>> m_seen;
};

} // namespace

TEST(SceneShader, TheDrawTimeRecordOfTheCompositionHoldsNoCount)
{
    // Built on the stack for each call: a counted record could be released
    // by a property and delete stack memory.
    static_assert(!std::is_base_of_v<ReferenceQelOB, CPropertyLoadInfo>);
    // With a trivial destructor, no member can release anything when the record goes out of scope.
    static_assert(std::is_trivially_destructible_v<CPropertyLoadInfo>);
    // Filled and handed to the properties, it takes no reference to what it
    // names: a property sees the counts its callers hold, and they stay.
    auto seen = std::make_shared<std::vector<RecordCounts>>();
    qel_refptr<CComposeShaderConfiguration> configuration = new CComposeShaderConfiguration;
    // The property reaches the configuration through a module of its fragment stage, and
    // collectProperties runs before leave, which must then find it exactly once.
    configuration->fragmentStage.addModule((new composetest::LineModule({}))->with(new CountNotingProperty(seen)));
    configuration->collectProperties();
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    // The baseline is taken when all three objects are set up and before the record exists.
    const RecordCounts held{material->getRefCount(), light->getRefCount(), configuration->getRefCount()};
    {
        CPropertyLoadInfo info;
        info.material = material.get();
        info.light = light.get();
        info.configuration = configuration.get();
        configuration->leave(info, nullptr);
    }
    // front() on an empty vector is undefined, so a missing call has to end the test here.
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ(seen->front(), held);
    // Read again after the record's scope has ended, which would reveal a release without a
    // matching reference.
    EXPECT_EQ((RecordCounts{material->getRefCount(), light->getRefCount(), configuration->getRefCount()}), held);
}

// --- change tracker

TEST(UpdateSystem, ListsAnIndexOncePerCycleAndMarkAllStandsForEverything)
{
    CUpdateSystem updates(256);
    EXPECT_EQ(updates.getCount(), 0);
    // Pushing 3, 7, 3 lists 3 and 7 in the order of first arrival; the second 3 adds nothing.
    updates.push(3);
    updates.push(7);
    updates.push(3);
    ASSERT_EQ(updates.getCount(), 2);
    EXPECT_EQ(updates.get(0), 3);
    EXPECT_EQ(updates.get(1), 7);
    // Reading past the count gives -1 instead of an old entry.
    EXPECT_EQ(updates.get(2), -1);
    // update() closes the cycle. The mark of 3 must go with the list, or the push below would be
    // taken for a repeat and the change lost.
    updates.update();
    EXPECT_EQ(updates.getCount(), 0);
    EXPECT_EQ(updates.push(3), 3);
    EXPECT_EQ(updates.getCount(), 1);
    EXPECT_EQ(updates.get(0), 3);

    // After markAll the list counts one entry, -1, and the 9 pushed next is not added. The same -1
    // comes back for a read past the end, so the count has to be checked with it.
    updates.markAll();
    updates.push(9);
    EXPECT_EQ(updates.getCount(), 1);
    EXPECT_EQ(updates.get(0), -1);
    updates.update();
    EXPECT_EQ(updates.getCount(), 0);
    EXPECT_FALSE(updates.isMarkedAll());
}

TEST(UpdateSystem, IndicesOutsideTheCapacityAreNotListed)
{
    CUpdateSystem updates(256);
    // push returns its argument even when it does not list it: -1 lies below the range, 256 is the
    // first index past it.
    for (int i : {-1, 256, 1000})
        EXPECT_EQ(updates.push(i), i);
    EXPECT_EQ(updates.getCount(), 0);
    // Every valid index once fills the list to its capacity, and the repeated 255 must not become
    // entry 257.
    for (int i = 0; i < 256; ++i)
        updates.push(i);
    updates.push(255);
    EXPECT_EQ(updates.getCount(), 256);
    EXPECT_EQ(updates.get(255), 255);
}

// --- program map

TEST(ProgramManager, KeepsTheFirstEntryOfAKeyAndDropsReferencesOnRemove)
{
    qel_refptr<ReferenceQelOB> p = new NamedParameters("p"), q = new NamedParameters("q");
    {
        // The inner scope destroys the map while p and q live on, so their counts can be checked
        // after it.
        CBaseProgramManager programs;
        // The second entry for key 1 is ignored and takes no reference to q, and a null program is
        // not stored, so the size stays 1.
        programs.add(1, p);
        programs.add(1, q);
        programs.add(2, nullptr);
        EXPECT_EQ(programs.find(1), p.get());
        EXPECT_EQ(programs.find(2), nullptr);
        EXPECT_EQ(programs.size(), 1);
        EXPECT_EQ(p->getRefCount(), 2);
        EXPECT_EQ(q->getRefCount(), 1);
        // q goes in under another key and is left there, so that one reference is dropped by
        // remove and one by the destructor.
        programs.add(5, q);
        programs.remove(1);
        EXPECT_EQ(p->getRefCount(), 1);
        EXPECT_EQ(programs.find(1), nullptr);
    }
    EXPECT_EQ(q->getRefCount(), 1); // the destructor dropped the rest
}

// --- property copies

TEST(PropertyCopy, EqualValuesAreUnchangedAndNaNAlwaysChanges)
{
    // assign stores the value and returns whether it differed from the old one.
    float f = 1.0f;
    EXPECT_FALSE(shadercopy::assign(f, 1.0f));
    EXPECT_TRUE(shadercopy::assign(f, 2.0f));
    EXPECT_TRUE(shadercopy::assign(f, kNaN));
    EXPECT_TRUE(shadercopy::assign(f, kNaN));
    CVector4 v(1, 2, 3, 4);
    EXPECT_FALSE(shadercopy::assign(v, CVector4(1, 2, 3, 4)));
    // One differing component is enough to report a change, and all are stored: w reads 5
    // afterwards.
    EXPECT_TRUE(shadercopy::assign(v, CVector4(1, 2, 3, 5)));
    EXPECT_EQ(v.w, 5.0f);
    EXPECT_TRUE(shadercopy::assign(v, CVector4(1, kNaN, 3, 5)));
    EXPECT_TRUE(shadercopy::assign(v, CVector4(1, kNaN, 3, 5)));
    CVector2 two(0, 0);
    EXPECT_TRUE(shadercopy::assign(two, CVector2(0, 1)));
    CVector3 three(0, 0, 0);
    EXPECT_FALSE(shadercopy::assign(three, CVector3(0, 0, 0)));

    AlphaBlendState blend;
    EXPECT_FALSE(blend.assign(AlphaBlendState{}));
    EXPECT_TRUE(blend.assign(AlphaBlendState{0, 0, 0.25f}));
    // From here each state differs from the one before in a single field: the second, the first,
    // then the third. The last line repeats the NaN, which counts as changed again.
    EXPECT_TRUE(blend.assign(AlphaBlendState{0, 1, 0.25f}));
    EXPECT_TRUE(blend.assign(AlphaBlendState{2, 1, 0.25f}));
    EXPECT_TRUE(blend.assign(AlphaBlendState{2, 1, kNaN}));
    EXPECT_TRUE(blend.assign(AlphaBlendState{2, 1, kNaN}));
}

TEST(PropertyCopy, AlphaBlendStateGoesOutAsAlphaTestBlendModeReference)
{
    RecordingCanvas canvas;
    // The fields stand as blend mode, alpha test mode, reference, but the calls go out with the
    // alpha test mode first: {3, 2, 0.25} gives 2, then 3.
    applyAlphaBlendState(&canvas, AlphaBlendState{3, 2, 0.25f});
    EXPECT_EQ(canvas.journal().calls(),
              (Calls{"setAlphaTestMode(2)", "setBlendMode(3)", "setAlphaReference(0.25)"}));
    // A null canvas is accepted; the check is that the call returns.
    applyAlphaBlendState(nullptr, AlphaBlendState{});
}

// A bitmap that reports its destruction.
struct WatchedBitmap : CBinBitmap {
    // The flag belongs to the test and must outlive the bitmap, whose destructor writes to it.
    explicit WatchedBitmap(bool* gone) : gone(gone) {}
    ~WatchedBitmap() override { *gone = true; }
    bool* gone;
};

TEST(PropertyCopy, TextureCopyKeepsItsBitmapUntilReplaced)
{
    // A copy that did not hold its bitmap could outlive it; a new bitmap at
    // the freed address would then compare unchanged and never be bound.
    bool gone = false;
    // Declared after the flag and so destroyed before it, which keeps the flag valid if the copy
    // still holds the bitmap at the end.
    CTextureCopy copy;
    {
        // The test's own reference ends with this scope, so afterwards the copy alone keeps the
        // bitmap alive.
        qel_refptr<CQelBitmap> bitmap = new WatchedBitmap(&gone);
        EXPECT_TRUE(copy.assign(bitmap));
        EXPECT_FALSE(copy.assign(bitmap));
    }
    EXPECT_FALSE(gone);
    EXPECT_NE(copy.get(), nullptr);
    // Assigning null counts as a change and releases the bitmap at once; a second null changes
    // nothing.
    EXPECT_TRUE(copy.assign(nullptr));
    EXPECT_TRUE(gone);
    EXPECT_FALSE(copy.assign(nullptr));
    EXPECT_EQ(copy.serial(), 0u); // bitmaps without a GL texture have serial 0
}

} // namespace
