/*
 * Passes the collected resource names to the net system one at a time, without filtering
 * duplicates, and does nothing when there is no net system.
 */
#include "precache/PrecacheModul.h"

#include "server/NetInterfaces.h"

namespace QelGame {

void PrecacheModul::precache()
{
    NetSystem* net = getNetSystem();
    if (!net)
        return;
    for (const CQelString& file : m_models)
        net->precacheModelData(file);
    for (const CQelString& file : m_skelets)
        net->precacheSkelet(file);
    for (const CQelString& file : m_sounds)
        net->precacheSound(file);
    for (const CQelString& file : m_materials)
        net->precacheMaterial(file);
}

} // namespace QelGame
