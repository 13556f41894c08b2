/*
 * Keeps the set of playing handles that isPlaying answers from, next to the log of calls.
 */
#include "sound/RecordingSound.h"

#include "text/TextConvert.h"

namespace testsupport {

void RecordingSoundProvider::precacheSound(const CQelString& file) { log.push_back("precache " + toUtf8(file)); }

int RecordingSoundProvider::playSound(const CQelString& file, int flag)
{
    log.push_back("play " + toUtf8(file) + " " + std::to_string(flag));
    // Incremented before use and not reset by stopAll, so a handle is not given out twice.
    m_playing.insert(++m_lastHandle);
    return m_lastHandle;
}

void RecordingSoundProvider::stopSound(int handle)
{
    log.push_back("stop " + std::to_string(handle));
    // An unknown handle changes nothing here, but its stop is logged.
    m_playing.erase(handle);
}

void RecordingSoundProvider::stopAll()
{
    log.push_back("stopAll");
    m_playing.clear();
}

RecordingSoundEngine::RecordingSoundEngine() : m_own(new RecordingSoundProvider()) { m_provider = m_own.get(); }

} // namespace testsupport
