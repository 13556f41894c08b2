#include "scenegraph/HangIn.h"

#include "core/Log.h"
#include "io/Stream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"

// ---------------------------------------------------------------------------
// CVC

int CVC::read(CStream* stream, int /*flags*/, int version)
{
    int32_t ignored = 0;
    SCode code;
    if (!scene_io::readInt(stream, &ignored) || !scene_io::readCode(stream, &code, version))
        return kSceneReadShort;
    readStringVersioned(stream, animationName, version);
    if (!scene_io::readInt(stream, &start) || !scene_io::readInt(stream, &end))
        return kSceneReadShort;
    return kSceneReadOk;
}

int CVC::write(CStream* stream, int /*flags*/, int version)
{
    stream->writeInt(0);
    writeCodeVersioned(stream, SCode(), version);
    writeStringVersioned(stream, animationName, version);
    stream->writeInt(start);
    stream->writeInt(end);
    return 0;
}

// ---------------------------------------------------------------------------
// CHangIn

CHangIn::CHangIn(CGroup* parent, CWorld* world) : C3DObject(parent, world), m_system(new CCSystem(this)) {}

CHangIn::~CHangIn() = default;

int CHangIn::read(CStream* stream, int flags, int version) { return C3DObject::read(stream, flags, version); }

int CHangIn::write(CStream* stream, int flags, int version) { return C3DObject::write(stream, flags, version); }

void CHangIn::handleAnimationMessage(SAnimationMessage& /*message*/) {}

bool CHangIn::computeVisibility() { return false; }

bool CHangIn::isVisibleDuring(CAnimationManager* /*animation*/) const { return invert != 0; }

CAnimationManager* CHangIn::findAnimationInAncestors(C3DObject* /*object*/, const CQelString& /*name*/)
{
    return nullptr;
}

void CHangIn::resolveAnimations() {}

// ---------------------------------------------------------------------------
// CHangInInstance

const CMatrix& CHangInInstance::computeMatrix()
{
    if (m_hangIn && m_hangIn->getCoordinateSystem()) {
        CCSystem* system = m_hangIn->getCoordinateSystem();
        m_matrix = system->getMatrix();
        m_inverse = system->getInverseMatrix();
    }
    return m_matrix;
}

CVector3 CHangInInstance::transformPoint(const CVector3& point)
{
    if (m_hangIn && m_hangIn->getCoordinateSystem())
        return m_hangIn->getCoordinateSystem()->transformPoint(point);
    return m_matrix.TransformP(point);
}

CQelString CHangInInstance::getName() const { return m_hangIn ? m_hangIn->name : CQelString(); }
