// Particle effect descriptions: defaults of the three record operations,
// the archive form (round trip, missing keys, shared objects, damaged
// documents) and the registration of the five classes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "animation/ValueGenerators.h"
#include "core/LogCapture.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "particles/ParticleDescription.h"
#include "text/TextConvert.h"
#include "viewer/ArchiveKeys.h"
#include "viewer/ViewerArchive.h"

namespace {

// The last six arguments are plain floats in a row, so a swapped pair still compiles: their order
// is bounce, life, weight, motion, angular, velocity. Comparison is exact, which works because
// expected values such as 0.5, 1 and 16 have exact float forms. EXPECT rather than ASSERT lets one
// call report all the fields that differ.
void expectParameters(const ParticleParameters& p, const CVector3& size, const CVector4& colour, float bounce,
                      float life, float weight, float motion, float angular, float velocity)
{
    EXPECT_EQ(p.size, size);
    EXPECT_EQ(p.colour, colour);
    EXPECT_EQ(p.bounce, bounce);
    EXPECT_EQ(p.lifeTime, life);
    EXPECT_EQ(p.weight, weight);
    EXPECT_EQ(p.motionRandomness, motion);
    EXPECT_EQ(p.angularSpeed, angular);
    EXPECT_EQ(p.velocity, velocity);
}

// Writes the viewer into a document of the kind, saves and loads it again
// and reads the viewer back.
qel_refptr<BaseViewer> roundTrip(BaseViewer* viewer, bool binary, qel_refptr<CXDocument>* keep = nullptr)
{
    // Held by the base pointer so that saving and loading the viewer run through the same calls
    // for both kinds; only the transport between the two documents differs.
    qel_refptr<CXDocument> doc;
    if (binary)
        doc = new CXQelDocument();
    else
        doc = new CXMLDocument();
    // ASSERT macros need a function returning void, so the steps here use EXPECT and carry on
    // after a failure. A caller therefore has to test the result for null before using it.
    EXPECT_EQ(saveViewerToNode(doc->getRoot(), viewer), 0);
    qel_refptr<CXDocument> back;
    if (binary) {
        qel_refptr<CMemoryStream> out(new CMemoryStream());
        EXPECT_EQ(doc->saveToStream(out.get()), 0);
        // Writing leaves the stream position behind the data, so it goes back to the start before
        // the same stream is read.
        out->seek(0, 0);
        back = new CXQelDocument();
        EXPECT_EQ(back->loadFromStream(out.get()), 0);
    } else {
        // The XML form travels as text instead of through a stream. The static_cast holds because
        // doc was made as a CXMLDocument under the same value of binary.
        qel_refptr<CXMLDocument> text(new CXMLDocument());
        EXPECT_EQ(text->loadFromText(static_cast<CXMLDocument*>(doc.get())->saveToText()), 0);
        // The second reference keeps the document alive once text leaves this block.
        back = text.get();
    }
    qel_refptr<BaseViewer> read;
    EXPECT_EQ(loadViewerFromNode(back->getRoot(), &read), 0);
    // Lets the caller look at the nodes that were loaded; without it the document's last local
    // reference ends with this function.
    if (keep)
        *keep = back;
    return read;
}

// The parameter is handed to roundTrip as its binary argument: true takes the binary document,
// false the XML one.
class ParticleArchive : public ::testing::TestWithParam<bool> {};

} // namespace

TEST(ParticleDescriptions, NewObjectsEvaluateToTheirDefaults)
{
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    qel_refptr<CEmitter> e = new CEmitter();
    CalcContext context;
    const CVector4 white(1, 1, 1, 1);
    // The description's own record holds real amounts (size 16, bounce and life 0.5, velocity 16,
    // the rest 0), while the emitter's factors and the over-life factors below start at one in
    // each field.
    expectParameters(d->getParameters(&context), CVector3(16, 16, 16), white, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 16.0f);
    expectParameters(e->getParameterFactors(&context), CVector3(1, 1, 1), white, 1, 1, 1, 1, 1, 1);
    expectParameters(d->getOverLifeFactors(&context), CVector3(1, 1, 1), white, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(d->getNumber(&context), 20.0f);
    // One context served all the evaluations above, so a depth left raised by one of them would
    // show here.
    EXPECT_EQ(context.m_depth, 0);
    EXPECT_TRUE(d->getOldestFirst());
    EXPECT_EQ(d->getParticleAngle(), paValue);
    EXPECT_FALSE(d->getKeepAligntoDirection());
    EXPECT_EQ(e->getCombiner(), cmParticleAlpha);
    EXPECT_EQ(e->getActive(&context), 1.0f);
    EXPECT_EQ(e->getMixColorStrength(&context), 0.0f);

    // A linked property answers the node that feeds it.
    qel_refptr<CAnimationSource> source = new CAnimationSource();
    // Three differs from the velocity default of 16, so the answer below can only come from the
    // linked source.
    source->setValue(3.0f);
    ASSERT_TRUE(source->connectTo(0, d->getDataContainer(), CParticleDescription::kVelocity, false));
    EXPECT_EQ(d->getVelocity(&context), 3.0f);
    // Takes the same four arguments as connectTo and ends the link while both objects are still
    // alive.
    source->disconnectFrom(0, d->getDataContainer(), CParticleDescription::kVelocity, false);
}

// A search answers -1 for an object that was not added and for null, and reading index 0 of an
// empty list answers null, so callers can test the result instead of checking the count first.
TEST(ParticleDescriptions, AStrangerIsNotInTheLists)
{
    qel_refptr<CEmitter> e = new CEmitter();
    qel_refptr<CParticleDescription> in = new CParticleDescription(), stranger = new CParticleDescription();
    qel_refptr<CSubEmitter> sub = new CSubEmitter();
    e->addParticleDescription(in.get());
    EXPECT_EQ(e->indexOfParticleDescription(in.get()), 0);
    EXPECT_EQ(e->indexOfParticleDescription(stranger.get()), -1);
    EXPECT_EQ(e->indexOfParticleDescription(nullptr), -1);
    EXPECT_EQ(e->indexOfSubEmitter(sub.get()), -1);
    EXPECT_EQ(e->getSubEmitter(0), nullptr);
}

TEST_P(ParticleArchive, ADescriptionKeepsItsMembersAndEveryProperty)
{
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    // The three members get the opposite of their defaults. A member lost on the way through the
    // archive would come back as its default and fail below.
    d->setOldestFirst(false);
    d->setParticleAngle(paDirection);
    d->setKeepAligntoDirection(true);
    ClassDescription* cls = CParticleDescription::getStaticClassDescription();
    DataContainer* c = d->getDataContainer();
    // Every numeric property gets a value of its own.
    for (int i = 0; i < CParticleDescription::kBitmap; ++i) {
        // The index is part of the value, so property 3 holds 103 and property 4 holds 104; two
        // properties exchanged by the archive cannot pass as equal. kBitmap is the excluded end of
        // the loop, which leaves the bitmap property itself out of this test.
        const float v = 100.0f + static_cast<float>(i);
        // The property's runtime type picks the setter, and whatever is neither float nor CVector3
        // is taken as CVector4. A new numeric type placed before kBitmap needs a branch here and
        // in the comparison below. The components differ too, for instance (105, -105, 0.5) for a
        // vector at index 5, so mixed-up components show.
        if (dynamic_cast<Property<float>*>(c->getProperty(i)))
            c->setValue<float>(i, v);
        else if (dynamic_cast<Property<CVector3>*>(c->getProperty(i)))
            c->setValue<CVector3>(i, CVector3(v, -v, 0.5f));
        else
            c->setValue<CVector4>(i, CVector4(v, 0.25f, -v, 0.75f));
    }
    qel_refptr<BaseViewer> read = roundTrip(d.get(), GetParam());
    auto* back = dynamic_cast<CParticleDescription*>(read.get());
    // A failed load leaves read empty, the cast then gives null, and the test stops here before
    // back is used.
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->getOldestFirst());
    EXPECT_EQ(back->getParticleAngle(), paDirection);
    EXPECT_TRUE(back->getKeepAligntoDirection());
    CalcContext context;
    // The loaded object is compared with the original, not with the formula above, so a value that
    // the setter itself changed would still have to survive the archive unchanged.
    for (int i = 0; i < CParticleDescription::kBitmap; ++i) {
        // Only used to name the property in a failure message, where an index alone would say
        // little.
        const std::string name = toUtf8(cls->getPropertyDescription(i)->m_name);
        DataContainer* b = back->getDataContainer();
        if (dynamic_cast<Property<float>*>(c->getProperty(i)))
            EXPECT_EQ(b->getValue<float>(i, &context), c->getValue<float>(i, &context)) << name;
        else if (dynamic_cast<Property<CVector3>*>(c->getProperty(i)))
            EXPECT_EQ(b->getValue<CVector3>(i, &context), c->getValue<CVector3>(i, &context)) << name;
        else
            EXPECT_EQ(b->getValue<CVector4>(i, &context), c->getValue<CVector4>(i, &context)) << name;
    }
}

// Each object is saved to a document in memory, loses its keys there and is loaded from the same
// root. The values set first are not the defaults, so a default read back proves that the key was
// really gone and not merely equal.
TEST_P(ParticleArchive, MissingKeysGiveTheDefaults)
{
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    d->setOldestFirst(false);
    d->setParticleAngle(paDirection);
    d->setKeepAligntoDirection(true);
    qel_refptr<CEmitter> e = new CEmitter();
    e->setPreTime(2.5);
    e->setSprite(true);
    e->setCombiner(cmParticleMul);
    // The elements of a braced list need one common type, hence the casts to BaseViewer.
    for (BaseViewer* v : {static_cast<BaseViewer*>(d.get()), static_cast<BaseViewer*>(e.get())}) {
        qel_refptr<CXDocument> doc = new CXQelDocument();
        ASSERT_EQ(saveViewerToNode(doc->getRoot(), v), 0);
        // One list of keys serves both classes, so the loop also asks a description to drop keys
        // such as PreTime, and an emitter to drop OldestFirst.
        for (const char16_t* key : {u"OldestFirst", u"ParticleAngle", u"KeepAligntoDirection", u"PreTime", u"Sprite",
                                    u"InLocalCoordinateSystem", u"Combiner"})
            doc->getRoot()->removeProperty(CQelString(key));
        qel_refptr<BaseViewer> read;
        ASSERT_EQ(loadViewerFromNode(doc->getRoot(), &read), 0);
        // The loaded type decides which defaults are checked; anything that is neither class fails
        // at the assertion in the other branch.
        if (auto* rd = dynamic_cast<CParticleDescription*>(read.get())) {
            EXPECT_TRUE(rd->getOldestFirst());
            EXPECT_EQ(rd->getParticleAngle(), paValue);
            EXPECT_FALSE(rd->getKeepAligntoDirection());
        } else {
            auto* re = dynamic_cast<CEmitter*>(read.get());
            ASSERT_NE(re, nullptr);
            EXPECT_EQ(re->getPreTime(), 0.0);
            EXPECT_FALSE(re->getSprite());
            EXPECT_EQ(re->getCombiner(), cmParticleAlpha);
        }
    }
}

TEST_P(ParticleArchive, ASubEmitterSharesItsObjectsAndHasNoParentOrChildKeys)
{
    qel_refptr<BaseViewerContainer> root = new BaseViewerContainer();
    root->initDataContainer();
    qel_refptr<CEmitter> e = new CEmitter(), e2 = new CEmitter();
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    qel_refptr<CSubEmitter> s = new CSubEmitter();
    root->addChild(e.get());
    root->addChild(e2.get());
    e->addParticleDescription(d.get());
    e->addSubEmitter(s.get());
    // Both objects are now reachable by two paths: d from the first emitter's list and from the
    // sub-emitter, e2 from the root's children and from the sub-emitter.
    s->setParticleDescription(d.get());
    s->setEmitter(e2.get());
    // Marks the second emitter. The default is 0, so finding 4.0 after loading shows that its
    // members came along although it is also referred to from inside the first emitter.
    e2->setPreTime(4.0);

    qel_refptr<CXDocument> doc;
    // The loaded document is kept as well, since the last part of the test reads its nodes.
    qel_refptr<BaseViewer> read = roundTrip(root.get(), GetParam(), &doc);
    auto* r = dynamic_cast<BaseViewerContainer*>(read.get());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getChildCount(), 2);
    auto* re = dynamic_cast<CEmitter*>(r->getChild(0));
    auto* re2 = dynamic_cast<CEmitter*>(r->getChild(1));
    ASSERT_TRUE(re && re2);
    ASSERT_EQ(re->getSubEmitterCount(), 1);
    CSubEmitter* rs = re->getSubEmitter(0);
    ASSERT_NE(rs, nullptr);
    // Pointer comparison on purpose: an archive that wrote the shared object twice would load two
    // equal copies, and a later edit of one would not show in the other.
    EXPECT_EQ(rs->getParticleDescription(), re->getParticleDescription(0));
    EXPECT_EQ(rs->getEmitter(), re2);
    EXPECT_EQ(re2->getPreTime(), 4.0);

    // The sub-emitter's node (written whole inside the emitter's list).
    CXNode* list = doc->getRoot()->getNodeByName(viewer_archive::kChildren)->getChild(0)->getNodeByName(u"SubEmitter");
    ASSERT_NE(list, nullptr);
    CXNode* sn = list->getChild(0);
    ASSERT_NE(sn, nullptr);
    // The parent and child keys must be absent while the two references are present, so the node
    // is shown to be filled and not just empty.
    EXPECT_EQ(sn->getNodeByName(viewer_archive::kViewerParent), nullptr);
    EXPECT_EQ(sn->getNodeByName(viewer_archive::kChildren), nullptr);
    EXPECT_NE(sn->getNodeByName(u"ParticleDescription"), nullptr);
    EXPECT_NE(sn->getNodeByName(u"Emitter"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndXml, ParticleArchive, ::testing::Values(true, false));

TEST(ParticleDescriptions, AContainerOfAnotherClassReadsAsTheDefaults)
{
    // A damaged document hands an emitter the one-property container of an
    // animation source: every accessor answers its default, nothing is read
    // outside the container.
    qel_refptr<CEmitter> e = new CEmitter();
    qel_refptr<CAnimationSource> source = new CAnimationSource();
    e->setDataContainer(source->createDataContainer());
    CalcContext context;
    EXPECT_EQ(e->getMixColor(&context), CVector4(1, 1, 1, 1));
    // The fallback differs from the property's initial value: a new emitter answers 1 here, one
    // with the wrong container answers 0.
    EXPECT_EQ(e->getActive(&context), 0.0f) << "a broken emitter does not emit";
    e->setNumber(5.0f); // stores nothing
    EXPECT_EQ(e->getNumber(&context), 1.0f);
}

// Each class is checked from three sides: the registry's name for the code, the name the created
// object gives, and the object's own type code. A mismatch between any two of them would let an
// archive create the wrong class.
TEST(ParticleDescriptions, TheFiveClassesAreRegisteredApartFromTheCoreAnimationSources)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    struct Expected {
        int code;
        const char* name;
    } expected[] = {{1, "CParticleDescription"}, {2, "CEmitter"}, {3, "CAnimationSource"}, {4, "CParticleAccess"},
                    {10, "CSubEmitter"}};
    for (const Expected& x : expected) {
        EXPECT_EQ(toUtf8(registry->getClassNameForCode(SCode(x.code))), x.name);
        // The smart pointer takes hold of the created object at once, so the early exit of the
        // assertion below does not leak it.
        qel_refptr<ReferenceQelOB> made(dynamic_cast<ReferenceQelOB*>(registry->createObject(SCode(x.code), nullptr)));
        ASSERT_NE(made.get(), nullptr) << x.name;
        EXPECT_EQ(toUtf8(made->getClassName()), x.name);
        EXPECT_TRUE(made->GetTypeCode() == SCode(x.code)) << x.name;
        // Only viewers are asked for a data container; a class that is not one passes without this
        // check. A viewer made by the registry must already have its container.
        if (auto* v = dynamic_cast<BaseViewer*>(made.get())) {
            EXPECT_NE(v->getDataContainer(), nullptr) << x.name;
        }
    }
    EXPECT_EQ(toUtf8(registry->getClassNameForCode(CAnimationSource_float::typeCode())), "CAnimationSource_float");
    // The two names differ only by a suffix, so the codes are compared, and the cast further down
    // shows that the core object is not a CAnimationSource either.
    EXPECT_FALSE(CAnimationSource_float::typeCode() == CAnimationSource::typeCode());
    qel_refptr<ReferenceQelOB> core(
        dynamic_cast<ReferenceQelOB*>(registry->createObject(CAnimationSource_float::typeCode(), nullptr)));
    ASSERT_NE(core.get(), nullptr);
    EXPECT_EQ(dynamic_cast<CAnimationSource*>(core.get()), nullptr);

    // Every code and every name of this program is registered once.
    std::set<std::string> names;
    // SCode is ordered by the registry's own comparison. The insertions below report false in
    // second for a value already in the set, which is how a duplicate is found and named.
    std::set<SCode, CRTTIManager::CodeLess> codes;
    for (int i = 0; i < registry->getCreatorCount(); ++i) {
        CClassRTTI* creator = registry->getCreator(i);
        EXPECT_TRUE(names.insert(toUtf8(creator->getClassName())).second) << toUtf8(creator->getClassName());
        EXPECT_TRUE(codes.insert(creator->getObjectCode()).second) << toUtf8(creator->getClassName());
    }
}
