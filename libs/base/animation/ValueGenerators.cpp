/*
 * Ties the generators and animation sources to the class registry, the description registry and
 * the document form. Static initialisation registers the classes by type code and then builds
 * their descriptions. The two functions in the namespace are called from the sources' xwrite and
 * xread.
 */
#include "animation/ValueGenerators.h"

#include <cmath>
#include <limits>

#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"

namespace qel_anim {

namespace {
// Shared by writer and reader; a changed name would leave the animated value in existing documents
// unfound.
const CQelString kAnimation(u"Animation");
}

void writeSourceAnimation(CXNode* node, CWriteReadInterface* info, CAnimationClass* value)
{
    xwriteReferenceFrom(value, node->getNodeOrCreate(kAnimation), info);
}

// Takes the parent node and the key, whereas the writer passes the sub-node itself. The value
// arrives through the adapter's set().
void readSourceAnimation(CXNode* node, CWriteReadInterface* info, CBaseReferenceAdapter* value)
{
    xreadReferenceAdapter(value, node, info, kAnimation);
}

} // namespace qel_anim

QEL_REGISTER_CLASS(CIntGenerator, CIntGenerator::typeCode());
QEL_REGISTER_CLASS(CBoolGenerator, CBoolGenerator::typeCode());
QEL_REGISTER_CLASS(CFloatGenerator, CFloatGenerator::typeCode());
QEL_REGISTER_CLASS(CVector2Generator, CVector2Generator::typeCode());
QEL_REGISTER_CLASS(CVector3Generator, CVector3Generator::typeCode());
QEL_REGISTER_CLASS(CVector4Generator, CVector4Generator::typeCode());
QEL_REGISTER_CLASS(CAnimationSource_float, CAnimationSource_float::typeCode());
QEL_REGISTER_CLASS(CAnimationSource_bool, CAnimationSource_bool::typeCode());
QEL_REGISTER_CLASS(CAnimationSource_int, CAnimationSource_int::typeCode());
QEL_REGISTER_CLASS(CAnimationSource_CVector2, CAnimationSource_CVector2::typeCode());
QEL_REGISTER_CLASS(CAnimationSource_CVector3, CAnimationSource_CVector3::typeCode());
QEL_REGISTER_CLASS(CAnimationSource_CVector4, CAnimationSource_CVector4::typeCode());

// Repeated calls are harmless, since each description is a function-local static.
void initValueGeneratorDescriptions()
{
    CIntGenerator::getStaticClassDescription();
    CBoolGenerator::getStaticClassDescription();
    CFloatGenerator::getStaticClassDescription();
    CVector2Generator::getStaticClassDescription();
    CVector3Generator::getStaticClassDescription();
    CVector4Generator::getStaticClassDescription();
    // A source's description takes its generator's as parent, building it first if needed, so the
    // order of these calls is free. CAnimationSource_float, for example, uses the "Value" index
    // stored by CFloatGenerator.
    CAnimationSource_float::getStaticClassDescription();
    CAnimationSource_bool::getStaticClassDescription();
    CAnimationSource_int::getStaticClassDescription();
    CAnimationSource_CVector2::getStaticClassDescription();
    CAnimationSource_CVector3::getStaticClassDescription();
    CAnimationSource_CVector4::getStaticClassDescription();
}

// The descriptions exist from start-up on, in the class-description registry.
[[maybe_unused]] static const bool generatorDescriptionsMade = (initValueGeneratorDescriptions(), true);
