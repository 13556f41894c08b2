/*
 * Adds one kind byte after the base record; reading stops at the base's own error code and stores
 * the byte only once it has arrived, so a short record leaves the old kind in place.
 */
#include "scenegraph/AnalyticalObject.h"

#include "io/Stream.h"

CAnalyticalObject::CAnalyticalObject(CGroup* parent, CWorld* world, CVertices* vertices)
    : C3DPersistent(parent, world, vertices)
{
}

CAnalyticalObject::~CAnalyticalObject() = default;

int CAnalyticalObject::read(CStream* stream, int flags, int version)
{
    if (const int r = C3DPersistent::read(stream, flags, version); r != kSceneReadOk)
        return r;
    uint8_t kind = m_kind;
    if (!scene_io::readByte(stream, &kind))
        return kSceneReadShort;
    m_kind = kind;
    return kSceneReadOk;
}

int CAnalyticalObject::write(CStream* stream, int flags, int version)
{
    C3DPersistent::write(stream, flags, version);
    stream->writeUChar(m_kind);
    return 0;
}
