/*
 * Ties an animated emitter to one channel of an engine sound. An animation message first goes to
 * the value tracks and then to the order track; for message code 0 the orders just passed become
 * channel settings, a stop and a rewind. The object enters its world's sound list when built and
 * leaves it when destroyed, so the world must outlive it. Reading and writing follow one member
 * order, and a change to one needs the same change in the other.
 */
#include "scenegraph/Sound.h"

#include <algorithm>

#include "audio/SoundEngine.h"
#include "core/Log.h"
#include "io/Stream.h"
#include "scenegraph/Text.h"
#include "scenegraph/World.h"

namespace {

constexpr int32_t kOrderParameter0 = 1;
constexpr int32_t kOrderParameter2 = 3;
constexpr int32_t kOrderStop = 5;

} // namespace

CSound::CSound(CGroup* parent, CWorld* world) : C3DObject(parent, world)
{
    m_direction.setComponents(0.0f, 0.0f, 1.0f);
    for (CAnimationValueClass_float* v : m_floats)
        v->setAnimated(true);
    // m_floats leaves out the two vectors, so their components are switched to animated here.
    for (C3DTriple* t : {&m_position, &m_direction}) {
        t->setValueInfo(this, 0);
        for (CAnimationValueClass_float* v : {&t->x, &t->y, &t->z})
            v->setAnimated(true);
    }
    m_orders.setAnimated(true);
    if (world)
        world->soundList().push_back(this);
}

CSound::~CSound()
{
    // A channel of -1 means none was assigned, so there is nothing to remove.
    if (m_engineSound && m_channel >= 0)
        m_engineSound->removeChannel(m_channel);
    if (m_world) {
        auto& list = m_world->soundList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// The pointer is held without ownership: the destructor still calls through it, so the engine
// sound must outlive this object or be set to null first.
void CSound::setEngineSound(CEngineSound* sound, int32_t channel)
{
    m_engineSound = sound;
    m_channel = channel;
}

double CSound::worldTime() const { return m_world ? m_world->getWorldTime() : 0.0; }

void CSound::setParameter(int index)
{
    if (!m_engineSound)
        return;
    // The channel is looked up by number on each call. When it is not found no setting changes,
    // but the start time is still noted.
    if (CChannel* channel = m_engineSound->findChannel(m_channel)) {
        if (index == 0)
            channel->setVolume(0.5f);
        else if (index == 1)
            channel->setPitch(0.5f);
        else
            channel->setReferenceDistance(0.5f);
    }
    m_startTime = worldTime();
}

void CSound::stop()
{
    if (!m_engineSound)
        return;
    m_engineSound->stopChannel(m_channel);
    m_startTime = worldTime();
}

void CSound::handleAnimationMessage(SAnimationMessage& message)
{
    m_v1.receiveCommand(message);
    m_v2.receiveCommand(message);
    m_v3.receiveCommand(message);
    if (m_position.animated)
        m_position.receiveCommand(message);
    m_angle1.receiveCommand(message);
    m_angle2.receiveCommand(message);
    if (m_direction.animated)
        m_direction.receiveCommand(message);
    for (CAnimationValueClass_float* v : {&m_v4, &m_v5, &m_v6, &m_v7})
        v->receiveCommand(message);

    // The order track collects the orders this message passes.
    m_orders.receiveCommand(message);
    // Messages with another code still reach the tracks above but trigger no order.
    if (message.code != 0)
        return;
    for (int i = 0; i < m_orders.getPassedCount(); ++i) {
        auto* order = dynamic_cast<CAniOrderPoint*>(m_orders.getPassedPoint(i));
        if (!order)
            continue;
        // Order 2 gives index 2 - 1 = 1 and so sets the pitch to 0.5. Order 4 matches neither
        // branch and just rewinds.
        const int32_t kind = order->getOrder();
        if (kind >= kOrderParameter0 && kind <= kOrderParameter2)
            setParameter(kind - kOrderParameter0);
        else if (kind == kOrderStop)
            stop();
        // Every order but 0 rewinds the sound.
        if (kind != 0 && m_engineSound)
            m_engineSound->setChannelOffset(m_channel, 0.0);
    }
}

int CSound::write(CStream* stream, int flags, int version)
{
    C3DObject::write(stream, flags, version);
    m_v1.write(stream, flags, version);
    m_v2.write(stream, flags, version);
    m_v3.write(stream, flags, version);
    m_position.write(stream, flags, version);
    m_angle1.write(stream, flags, version);
    m_angle2.write(stream, flags, version);
    m_direction.write(stream, flags, version);
    for (CAnimationValueClass_float* v : {&m_v4, &m_v5, &m_v6, &m_v7})
        v->write(stream, flags, version);
    m_orders.write(stream, flags, version);
    writeCodeVersioned(stream, m_soundCode, version);
    writeStringVersioned(stream, m_name, version);
    return 0;
}

int CSound::read(CStream* stream, int flags, int version)
{
    int rc = C3DObject::read(stream, flags, version);
    if (rc != kSceneReadOk)
        return rc;
    // This list is the record order that write uses; moving an entry shifts the bytes that the
    // later members read.
    ReferenceQelOB* members[] = {&m_v1, &m_v2, &m_v3, &m_position, &m_angle1, &m_angle2,
                                 &m_direction, &m_v4, &m_v5, &m_v6, &m_v7, &m_orders};
    for (ReferenceQelOB* m : members)
        if (m->read(stream, flags, version) != 0) {
            qelLogLine("Sound record is cut short");
            return kSceneReadShort;
        }
    if (!scene_io::readCode(stream, &m_soundCode, version)) {
        qelLogLine("Sound record is cut short");
        return kSceneReadShort;
    }
    // The sound code comes before the name in both layouts; the version decides just how the name
    // is stored.
    if (version > 2) {
        readStringVersioned(stream, m_name, version);
        return kSceneReadOk;
    }
    if (!scene_io::readOldName(stream, m_name)) {
        qelLogLine("Sound record is cut short");
        return kSceneReadShort;
    }
    return kSceneReadOk;
}
