/*
 * Stores the named animation entries of a group as binary records and keeps the ordered command
 * list of a simple animation. A group makes an entry, which hooks itself into the group's list
 * while it is constructed; read and write then carry name, code, length and flags through a
 * stream. Lengths are seconds in memory and milliseconds in the record.
 */
#include "animation/AnimationManager.h"

#include <algorithm>
#include <string_view>

#include "animation/AniPoint.h"
#include "io/Stream.h"
#include "scenegraph/Group.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

CAnimationManager::CAnimationManager(CGroup* group, CWorld* /*world*/, int index) : m_index(index), m_group(group)
{
    if (group)
        group->appendAnimationEntry(this);
}

SCode CAnimationManager::typeCode()
{
    const uint8_t tail[8] = {0x8E, 0xAB, 0x46, 0x24, 0x71, 0x6F, 0x66, 0xAF};
    return SCode(static_cast<int32_t>(0x6371056A), 0x9030, 0x4ABE, tail);
}

int CAnimationManager::read(CStream* stream, int /*flags*/, int version)
{
    if (!stream)
        return 0;
    if (version <= 3) {
        // A signed count byte, then 20 narrow characters of which the first
        // count (clamped to 0..20) are the name.
        const int8_t count = stream->getChar();
        char narrow[kOldNameBytes] = {};
        const int got = stream->read(narrow, kOldNameBytes);
        // A count of -1 gives 0, a count of 30 gives 20, and if the stream delivered just 12 bytes
        // the limit is 12. The inner max keeps the upper bound from falling below 0, which
        // std::clamp does not allow.
        const int n = std::clamp<int>(count, 0, std::max(0, got));
        const std::u16string wide = cp1252ToUtf16(std::string_view(narrow, static_cast<size_t>(n)));
        m_name = CQelString();
        m_name.assign(wide.data(), static_cast<int>(wide.size()));
    } else {
        stream->getInt(); // reserved
        readStringVersioned(stream, m_name, version);
    }
    readCodeVersioned(stream, &m_code, version);
    m_length = qel_anim::msToSeconds(stream->getInt());
    m_flags = stream->getInt();
    return 0;
}

int CAnimationManager::write(CStream* stream, int /*flags*/, int version)
{
    if (!stream)
        return 0;
    stream->writeInt(0);
    writeStringVersioned(stream, m_name, version);
    writeCodeVersioned(stream, m_code, version);
    stream->writeInt(qel_anim::secondsToMs(m_length));
    stream->writeInt(m_flags);
    return 0;
}

CAnimationCommand* CAnimationCommandSystem::getAt(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return m_commands[static_cast<size_t>(index)].get();
}

void CAnimationCommandSystem::insertAt(int index, CAnimationCommand* command)
{
    // An index of -5 inserts in front and one past the end appends, so begin() + index stays a
    // valid position.
    index = std::clamp(index, 0, getCount());
    m_commands.insert(m_commands.begin() + index, qel_refptr<CAnimationCommand>(command));
}

void CAnimationCommandSystem::removeAt(int index)
{
    // remove() relies on this check, because indexOf gives -1 for a command that is not in the
    // list.
    if (index >= 0 && index < getCount())
        m_commands.erase(m_commands.begin() + index);
}

int CAnimationCommandSystem::indexOf(CAnimationCommand* command) const
{
    for (int i = 0; i < getCount(); ++i)
        if (m_commands[static_cast<size_t>(i)].get() == command)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
CAnimationManager* CGroup::addAnimationManager(const CQelString& name, double length)
{
    // The count is read before the constructor appends the entry, so with three entries present
    // the new one gets index 3.
    auto* entry = new CAnimationManager(this, getWorld(), getAnimationEntryCount());
    entry->setName(name);
    entry->setLength(length);
    entry->setAnimationCode(createCode());
    entry->setAnimationFlags(0);
    return entry;
}
