/*
 * Makes the record for an activator's trigger, tied to whichever entity carries that trigger.
 */
#include "audio/AudioActivator.h"

namespace QelGame {

qel_refptr<ReferenceQelOB> AudioActivator::createUserData(Entity* entity)
{
    qel_refptr<AudioClass> record = makeAudioClass(*this, entity);
    record->setCarrierEntity();
    return record;
}

} // namespace QelGame
