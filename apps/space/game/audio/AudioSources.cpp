/*
 * Splits, draws and precaches the sound file names, and finds the trigger class the audio modules
 * share.
 */
#include "audio/AudioSources.h"

#include "entity/EntityClass.h"
#include "math/Numeric.h"
#include "server/ServerCore.h"

namespace QelGame {

QelGraph::TriggerClass* audioTriggerClassOf(EntityClass* owner)
{
    ServerCore* server = owner ? owner->getServer() : nullptr;
    return server ? server->getAudioTriggerClass() : nullptr;
}

void SoundFileList::append(const CQelString& text)
{
    int start = 0;
    // An empty piece is kept too: "a;;b" adds "a", "" and "b", and an empty text adds one empty
    // name.
    for (int at = text.indexOf(start, u";"); at >= 0; at = text.indexOf(start, u";")) {
        m_files.emplace_back(text, start, at - start);
        start = at + 1;
    }
    m_files.emplace_back(text, start, text.length() - start);
}

CQelString SoundFileList::choose() const
{
    if (m_files.empty())
        return CQelString();
    // Empty names take part in the draw, and a name listed twice has two entries that can be
    // drawn.
    return m_files[static_cast<size_t>(randomInt(static_cast<int>(m_files.size())))];
}

void SoundFileList::precache(NetSystem* net) const
{
    for (const CQelString& file : m_files)
        precacheSoundFile(net, file);
}

void precacheSoundFile(NetSystem* net, const CQelString& file)
{
    if (net && !file.isEmpty())
        net->precacheSound(file);
}

} // namespace QelGame
