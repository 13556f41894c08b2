// Shader composition without a context: the exact text of the stages, the
// gathering of properties into one clone per type, the name tables and the
// type-name registry, leaving a configuration for the next one, and the
// vertex layout table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComposeTestParts.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/compose/VertexDescDestination.h"

using composetest::BindingCanvas;
using composetest::Calls;
using composetest::LineModule;
using composetest::linesOf;
using composetest::makeCalls;
using composetest::TagProperty;
using Lines = std::vector<std::string>;

TEST(ComposeText, StagesWithoutPropertiesAreMainAroundTheModuleLines)
{
    struct Case {
        const char* name;
        Lines vertexMain, vertexDecl, fragmentMain;
        Lines vertexText, fragmentText;
    };
    // The first case fixes the bare frame of an empty stage. The second mixes missing, three and
    // four leading blanks with tabs, so trimming or re-indenting a line would show.
    const std::vector<Case> cases = {
        {"no modules", {}, {}, {}, {"void main( void )", "{", "}"}, {"void main( void )", "{", "}"}},
        {"module lines keep their blanks",
         {"vec4 qel_vertex = gl_Vertex;", "    gl_Position\t\t= qel_vertex;"},
         {"varying vec4 qel_x;"},
         {"   gl_FragColor = vec4(1.0);"},
         {"varying vec4 qel_x;", "void main( void )", "{", "vec4 qel_vertex = gl_Vertex;",
          "    gl_Position\t\t= qel_vertex;", "}"},
         {"void main( void )", "{", "   gl_FragColor = vec4(1.0);", "}"}},
    };
    for (const Case& c : cases) {
        qel_refptr<CComposeShaderConfiguration> conf = new CComposeShaderConfiguration;
        // A module is added only when it has lines, so the "no modules" case really runs with
        // empty stages and not with empty modules.
        if (!c.vertexMain.empty() || !c.vertexDecl.empty())
            conf->vertexStage.addModule(new LineModule(c.vertexMain, c.vertexDecl));
        if (!c.fragmentMain.empty())
            conf->fragmentStage.addModule(new LineModule(c.fragmentMain));
        conf->collectProperties();
        // Stage 0 is the vertex text and stage 1 the fragment text.
        EXPECT_EQ(linesOf(conf->writeStageText(0)), c.vertexText) << c.name;
        EXPECT_EQ(linesOf(conf->writeStageText(1)), c.fragmentText) << c.name;
        const std::string text = conf->writeStageText(0);
        // linesOf gives the same result with or without a final line feed, so the ending has to be
        // checked on the raw text.
        EXPECT_EQ(text.back(), '\n') << c.name;
    }
}

TEST(ComposeText, OrderOfPropertyAndModuleParts)
{
    Calls calls = makeCalls();
    qel_refptr<CComposeShaderConfiguration> conf = new CComposeShaderConfiguration;
    conf->vertexStage.addModule((new LineModule({"m1"}, {"d1"}))->with(new TagProperty(901, "A", calls)));
    conf->vertexStage.addModule((new LineModule({"m2"}, {"d2"}))->with(new TagProperty(902, "B", calls)));
    conf->collectProperties();
    // Parts are grouped by kind and not by module: property declarations, module declarations,
    // then inside main the property code and the module code. A module's main lines can therefore
    // use what any property of the stage has set up.
    EXPECT_EQ(linesOf(conf->writeStageText(0)),
              (Lines{"// A decl s0", "// B decl s0", "d1", "d2", "void main( void )", "{", "// A main s0",
                     "// B main s0", "m1", "m2", "}"}));
}

TEST(ComposeText, OnePropertyPerTypeDeclaredOncePerStageThatHasIt)
{
    // The same type, 903, is given to three modules over two stages under different tags. The tag
    // that appears in the text tells which of them was kept.
    Calls calls = makeCalls();
    qel_refptr<TagProperty> first = new TagProperty(903, "first", calls);
    qel_refptr<TagProperty> second = new TagProperty(903, "second", calls);
    qel_refptr<TagProperty> fragmentOnly = new TagProperty(904, "frag", calls);
    qel_refptr<CComposeShaderConfiguration> conf = new CComposeShaderConfiguration;
    conf->vertexStage.addModule((new LineModule({"v1"}))->with(first));
    conf->vertexStage.addModule((new LineModule({"v2"}))->with(second));
    conf->fragmentStage.addModule((new LineModule({"f1"}))->with(new TagProperty(903, "third", calls)));
    conf->fragmentStage.addModule((new LineModule({"f2"}))->with(fragmentOnly));
    conf->collectProperties();

    CComposePropertyList* all = conf->getPropertyList();
    // Four properties were added, but they have two types.
    ASSERT_EQ(all->size(), 2);
    auto* kept = dynamic_cast<TagProperty*>(all->get(0));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->tag(), "first");         // the first met, vertex modules first
    EXPECT_NE(kept, first.get());            // a clone, never the module's own
    // A stage keeps a list of its own for writing its text, separate from the configuration's
    // list.
    EXPECT_NE(kept, conf->vertexStage.getPropertyList()->get(0)); // nor the stage's
    EXPECT_EQ(all->get(1)->getPropertyType(), 904);

    // Two vertex modules carry type 903 and it is still written once. Declaring the same uniform
    // twice from one merged property would be needless text, and "frag" stays out because no
    // vertex module has it.
    EXPECT_EQ(linesOf(conf->writeStageText(0)),
              (Lines{"// first decl s0", "void main( void )", "{", "// first main s0", "v1", "v2", "}"}));
    // The fragment stage writes "first" although its own module brought "third", so a property
    // shared by both stages has the same text in each.
    EXPECT_EQ(linesOf(conf->writeStageText(1)), (Lines{"// first decl s1", "// frag decl s1", "void main( void )",
                                                       "{", "// first main s1", "// frag main s1", "f1", "f2", "}"}));

    // Collecting again makes fresh clones.
    conf->collectProperties();
    EXPECT_NE(conf->getPropertyList()->get(0), kept);
    // Collecting and writing text work without a program, so no bind, set or reset may have been
    // noted.
    EXPECT_TRUE(calls->empty());
}

TEST(ComposeText, VersionLineOnlyForACodeAboveZero)
{
    struct Case {
        int32_t vertexVersion, fragmentVersion;
        std::string vertexFirst, fragmentFirst;
    };
    // Code 1 gives 110 and code 6 gives 330 through the version table. Code 0 asks for nothing,
    // and 11 lies past the table's end, so neither writes a line. In each case the other stage
    // must stay unaffected.
    for (const Case& c : {Case{0, 0, "void main( void )", "void main( void )"},
                          Case{1, 0, "#version 110", "void main( void )"}, Case{0, 6, "void main( void )", "#version 330"},
                          Case{11, 0, "void main( void )", "void main( void )"}}) {
        qel_refptr<CComposeShaderConfiguration> conf = new CComposeShaderConfiguration;
        // The first vertex module asks for no version, so the stage must look beyond it to find
        // the second module's code.
        conf->vertexStage.addModule(new LineModule({}, {}, 0));
        conf->vertexStage.addModule(new LineModule({}, {}, c.vertexVersion));
        conf->fragmentStage.addModule(new LineModule({}, {}, c.fragmentVersion));
        conf->collectProperties();
        EXPECT_EQ(linesOf(conf->writeStageText(0)).front(), c.vertexFirst) << c.vertexVersion;
        EXPECT_EQ(linesOf(conf->writeStageText(1)).front(), c.fragmentFirst) << c.fragmentVersion;
    }
}

TEST(ComposeText, SamplerAndVersionTables)
{
    // The expected names begin with the one for code -1, hence the index code + 1: code 3 reads
    // entry 4, "samplerCube". The empty strings at both ends stand for codes outside the table.
    const Lines samplers = {"",          "sampler1D",     "sampler2D",       "sampler3D",       "samplerCube",
                            "sampler2DRect", "sampler1DShadow", "sampler2DShadow", ""};
    for (int code = -1; code <= 7; ++code)
        EXPECT_EQ(getSamplerTypeName(code), samplers[static_cast<size_t>(code + 1)]) << code;
    // Laid out the same way, so code 0 is the placeholder "XXX" and code 6 is "330". The codes are
    // table positions, not version numbers.
    const Lines versions = {"", "XXX", "110", "120", "130", "140", "150", "330", "400", "410", "420", "430", ""};
    for (int code = -1; code <= 11; ++code)
        EXPECT_EQ(getGLSLVersionText(code), versions[static_cast<size_t>(code + 1)]) << code;
}

TEST(ComposeText, FloatLiteralsAlwaysReadAsFloats)
{
    // Whole numbers need the ".0", since GLSL reads a plain 3 as an int. Six significant digits
    // are kept: 1234567 becomes 1.23457e+06, and 0.707f, which is not exactly 0.707 once widened
    // to double, prints as 0.707. An exponent already marks a float, so 1e-05 gets no ".0". GLSL
    // has no literal for infinity or NaN, so these turn into the largest float with its sign and
    // 0.0.
    const std::vector<std::pair<double, std::string>> cases = {
        {3.0, "3.0"},          {0.5, "0.5"},        {-2.0, "-2.0"},     {0.707f, "0.707"},
        {1234567.0, "1.23457e+06"}, {0.00001, "1e-05"}, {-0.0, "-0.0"}, {1.0 / 0.0, "3.40282e+38"},
        {-1.0 / 0.0, "-3.40282e+38"}, {0.0 / 0.0, "0.0"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(glslFloat(value), text) << value;
    EXPECT_EQ(glslInt(60), "60");
}

TEST(ComposeText, TextureDeclarationUsesRegisteredNameAndSampler)
{
    registerPropertyTypeName(905, "qel_test_cubemap");
    registerPropertyTypeName(905, "qel_test_other"); // the first name stays
    EXPECT_EQ(getPropertyTypeName(905), "qel_test_cubemap");
    // A code without a registered name gives an empty string and not an error.
    EXPECT_EQ(getPropertyTypeName(906), "");

    qel_refptr<CComposeShaderConfiguration> conf = new CComposeShaderConfiguration;
    // The bitmap may be null here because only text is written and no texture is ever bound.
    // Sampler code 3 selects samplerCube.
    conf->fragmentStage.addModule((new LineModule({}))->with(new composetest::FixedTextureProperty(905, nullptr, 3)));
    conf->collectProperties();
    EXPECT_EQ(linesOf(conf->writeStageText(0)), (Lines{"void main( void )", "{", "}"}));
    EXPECT_EQ(linesOf(conf->writeStageText(1)).front(), "uniform samplerCube qel_test_cubemap;");
    // The property reports the registered name as a CQelString, the same name that the declaration
    // uses.
    EXPECT_EQ(conf->getPropertyList()->get(0)->getTypeNameString(), CQelString(u"qel_test_cubemap"));
}

TEST(ComposePropertyList, MergeClonesAndResetsSkipSharedTypes)
{
    Calls calls = makeCalls();
    qel_refptr<CComposePropertyList> source = new CComposePropertyList;
    source->addProperty(new TagProperty(1, "a", calls));
    source->addProperty(new TagProperty(2, "b", calls));
    source->addProperty(new TagProperty(1, "a2", calls)); // kept in order, not in the lookup
    EXPECT_EQ(source->size(), 3);
    // The lookup keeps the first property of a type, so "a" is found and "a2" is not.
    EXPECT_EQ(dynamic_cast<TagProperty*>(source->find(1))->tag(), "a");

    qel_refptr<CComposePropertyList> target = new CComposePropertyList;
    target->addProperty(new TagProperty(2, "own b", calls));
    // Three source properties meet a target that already has type 2. "a" is cloned, "b" is skipped
    // because of "own b", and "a2" is skipped because type 1 has just been added, which leaves
    // two.
    target->mergeFrom(source);
    ASSERT_EQ(target->size(), 2);
    EXPECT_EQ(dynamic_cast<TagProperty*>(target->get(1))->tag(), "a");
    EXPECT_NE(target->get(1), source->get(0));
    // The source list is still the sole holder, so the target can change its clone without
    // touching the source.
    EXPECT_EQ(source->get(0)->getRefCount(), 1); // merging shares nothing

    qel_refptr<CComposePropertyList> other = new CComposePropertyList;
    other->addProperty(new TagProperty(1, "x", calls));
    CPropertyLoadInfo info;
    // The other list has type 1, so "a" is left set for it and just "own b" is reset. Types are
    // compared, not objects: "x" is a different property.
    target->resetRenderStatesExcept(info, other);
    EXPECT_EQ(*calls, (Lines{"own b reset"}));
    calls->clear();
    // Without another list nothing is shared, so the whole target is reset.
    target->resetRenderStatesExcept(info, nullptr);
    EXPECT_EQ(*calls, (Lines{"own b reset", "a reset"}));
    calls->clear();
    source->resetRenderStates(info);
    // A plain reset walks the ordered list and not the lookup, so the duplicate "a2" gets its call
    // as well.
    EXPECT_EQ(*calls, (Lines{"a reset", "b reset", "a2 reset"}));
}

TEST(ComposeConfiguration, TexCoordsTransparencyAndUnits)
{
    qel_refptr<CComposeShaderConfiguration> conf = new CComposeShaderConfiguration;
    // Sets below the base count as taken. The two allocations return 2 and 3, which puts the total
    // at 4 while the number of extra sets is 2.
    conf->texCoordBase = 2;
    EXPECT_EQ(conf->allocateTexCoord(), 2);
    EXPECT_EQ(conf->allocateTexCoord(), 3);
    EXPECT_EQ(conf->texCoordCount, 4);
    EXPECT_EQ(conf->extraTexCoords, 2);
    // Texture units have no such base and start at 0. The returned unit is the count before the
    // call.
    EXPECT_EQ(conf->allocateTextureUnit(), 0);
    EXPECT_EQ(conf->allocateTextureUnit(), 1);
    EXPECT_EQ(conf->textureUnitCount, 2);

    EXPECT_EQ(conf->getTransparencyKind(), 0);
    conf->vertexStage.addModule(new LineModule({}, {}, 0, 1));
    conf->fragmentStage.addModule(new LineModule({}, {}, 0, 2));
    conf->fragmentStage.addModule(new LineModule({}, {}, 0, 0));
    // The modules report 1, 2 and 0 across both stages. The result is the largest, neither the
    // first nor the last one met.
    EXPECT_EQ(conf->getTransparencyKind(), 2);
}

// Leaving: units the next configuration uses stay bound, types it shares are
// not reset, and without a next everything is undone.
TEST(ComposeConfiguration, LeaveUnbindsOnlyUnitsTheNextDoesNotUse)
{
    Calls calls = makeCalls();
    // Makes a configuration with one tag property for each type. The tag carries type and unit
    // count, as in "t10/3", so a reset made on the next configuration's property instead of the
    // old one's would show.
    auto configuration = [&](int units, std::vector<int32_t> types) {
        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        auto* module = new LineModule({});
        for (int32_t t : types)
            module->with(new TagProperty(t, "t" + std::to_string(t) + "/" + std::to_string(units), calls));
        c->fragmentStage.addModule(module);
        c->collectProperties();
        // No build runs here, so the unit count is set by hand. It is the number that leave
        // compares.
        c->textureUnitCount = units;
        return c;
    };
    qel_refptr<CComposeShaderConfiguration> three = configuration(3, {10, 11, 12});
    qel_refptr<CComposeShaderConfiguration> one = configuration(1, {11});
    qel_refptr<CComposeShaderConfiguration> four = configuration(4, {13});

    struct Case {
        CComposeShaderConfiguration* next;
        Lines binds, resets;
    };
    // The old configuration has units 0 to 2 and types 10, 11 and 12. Moving to "one" frees units
    // 1 and 2 and spares type 11. Moving to "four" frees no unit, as all three are in use again,
    // but resets all types since 13 is not among them. Staying on the same configuration does
    // nothing.
    const std::vector<Case> cases = {
        {one, {"bind 1 none", "bind 2 none"}, {"t10/3 reset", "t12/3 reset"}},
        {four, {}, {"t10/3 reset", "t11/3 reset", "t12/3 reset"}},
        {three, {}, {}},
        {nullptr, {"bind 0 none", "bind 1 none", "bind 2 none"}, {"t10/3 reset", "t11/3 reset", "t12/3 reset"}},
    };
    for (const Case& c : cases) {
        BindingCanvas canvas;
        calls->clear();
        CPropertyLoadInfo info;
        info.canvas = &canvas;
        three->leave(info, c.next);
        // The message shows the next configuration's unit count, with -1 for the case that has
        // none.
        EXPECT_EQ(canvas.calls, c.binds) << (c.next ? c.next->textureUnitCount : -1);
        EXPECT_EQ(*calls, c.resets) << (c.next ? c.next->textureUnitCount : -1);
    }
}

TEST(ComposeLayoutTable, EntriesGrowAndMissingLevelsHaveNoTexCoords)
{
    CVertexDescDestinationManager* table = CVertexDescDestinationManager::getInstance();
    // The table is one shared instance, so it is emptied here and again after the checks.
    // Otherwise entries could leak between tests.
    table->clear();
    // An empty table clamps to level 0 and not to -1, so callers can find no entry at the level
    // they get and must cope with that.
    EXPECT_EQ(table->getClampedLevel(3), 0);
    EXPECT_EQ(table->getTexCoordCount(3), 0);

    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(32, 3);
    table->setEntry(2, new CVertexDescInfo(layout, 1));
    // Storing at index 2 grows the table to three slots and leaves 0 and 1 null.
    EXPECT_EQ(table->getCount(), 3);
    EXPECT_EQ(table->getEntry(0), nullptr);
    EXPECT_EQ(table->getEntry(2)->description.get(), layout.get());
    EXPECT_EQ(table->getTexCoordCount(2), 1);
    EXPECT_EQ(table->getTexCoordCount(0), 0); // an empty slot
    EXPECT_EQ(table->getTexCoordCount(7), 0); // beyond the table
    EXPECT_EQ(table->getTexCoordCount(-1), 0);
    // The last valid index is 2, so 7 clamps down to it, while getTexCoordCount does not clamp and
    // answers 0 for the same level.
    EXPECT_EQ(table->getClampedLevel(7), 2);
    EXPECT_EQ(table->getClampedLevel(-3), 0);
    table->setEntry(2, new CVertexDescInfo(nullptr, 3)); // replaces and releases the old entry
    EXPECT_EQ(table->getTexCoordCount(2), 3);
    // Only the local pointer is left, which shows that replacing the entry let go of the old
    // description.
    EXPECT_EQ(layout->getRefCount(), 1);
    table->setEntry(-1, new CVertexDescInfo(nullptr, 9)); // ignored
    EXPECT_EQ(table->getCount(), 3);
    table->clear();

    qel_refptr<CVertexDescDestination> level = new CVertexDescDestination;
    level->require(4);
    level->require(1);
    // require keeps the highest level asked for, so the later 1 does not lower the 4.
    EXPECT_EQ(level->level, 4);
}

TEST(ComposeModulRegistry, FirstCreatorStays)
{
    // Each creator stamps its number on the module as a GLSL version, which makes it visible
    // afterwards which creator was used.
    struct Creator : CComposeModulCreator {
        explicit Creator(int version) : version(version) {}
        CComposeModul* createModul(int32_t) override { return new LineModule({}, {}, version); }
        int version;
    };
    qel_refptr<CComposeShaderModulRegistry> registry = new CComposeShaderModulRegistry;
    registry->registerCreator(5, new Creator(1));
    registry->registerCreator(5, new Creator(2));
    // The creator returns a new module, so the result goes into a counted pointer that frees it
    // when the test ends.
    qel_refptr<CComposeModul> made = registry->lookup(5);
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getGLSLVersion(), 1);
    // A code without a creator gives null, so callers must check the result before using it.
    EXPECT_EQ(registry->lookup(6), nullptr);
}
