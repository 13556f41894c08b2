/*
 * Keeps recorded bitmap sizes in a list that owns the entries, with a name map of plain pointers
 * beside it for lookup. The list and the map must change together under the one lock: record adds
 * to both, and a load empties both, adopts what the archive gave and builds the map afresh from
 * the list. Lookups and record share findLocked, which narrows by name through the map and then
 * compares the rest of the command. Saving writes the list alone, since the map can be derived
 * from it.
 */
#include "bitmap/BitmapPeakStore.h"

#include <set>
#include <string>

#include "core/Log.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/ObjectFile.h"
#include "io/Stream.h"
#include "io/TypedArchive.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "undo/ReferenceAdapter.h"

namespace {

const CQelString kFileName(u"FileName");
const CQelString kCommandType(u"CommandType");
const CQelString kDoSetSize(u"DoSetSize");
const CQelString kDoClearOtherChannel(u"DoClearOtherChannel");
const CQelString kLoadMode(u"LoadMode");
const CQelString kWidth(u"Width");
const CQelString kHeight(u"Height");
const CQelString kColorMode(u"ColorMode");
const CQelString kFileSize(u"FileSize");
const CQelString kEntry(u"Entry");

CQelString diskPath(const CQelString& path)
{
    if (path.length() > 0 && path.c_str()[0] == u'\u00A7')
        return CQelString(path, 1, path.length() - 1);
    return path;
}

// Entries hold 32-bit sizes, so both record and findLocked pass the 64-bit size through here; a
// file of 3000000000 bytes is stored and compared as 2147483647. Without the clamp on both sides
// such a file would never match its own entry.
int32_t clampFileSize(int64_t size)
{
    if (size > INT32_MAX)
        return INT32_MAX;
    if (size < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(size);
}

// An object the loader made that the store does not keep.
void discard(CQelOB* object)
{
    if (!object)
        return;
    // A counted object is let go through a temporary reference, so that its own counting ends its
    // life; only an uncounted one is deleted directly.
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object)) {
        qel_refptr<ReferenceQelOB> drop(counted);
        return;
    }
    delete object;
}

} // namespace

// ------------------------------------------------------------------ entry

CQelString CQelBitmapPeakEntry::getClassName() { return CQelString(u"CQelBitmapPeakEntry"); }

void CQelBitmapPeakEntry::setCommand(const SBitmapLoadCommand& command)
{
    m_fileName = command.fileName;
    m_commandType = command.type;
    m_doSetSize = command.setSize;
    m_doClearOtherChannel = command.clearOtherChannel;
    m_loadMode = command.loadMode;
}

// The defaults given here equal the members' initial values in the class, so a document lacking a
// key yields what a new entry would hold. Change them in both places or not at all.
void CQelBitmapPeakEntry::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    xreadString(m_fileName, node, info, kFileName, CQelString());
    int value = 0;
    xreadInt(value, node, info, kCommandType, 0);
    m_commandType = value;
    xreadBool(m_doSetSize, node, info, kDoSetSize, true);
    xreadBool(m_doClearOtherChannel, node, info, kDoClearOtherChannel, true);
    xreadInt(value, node, info, kLoadMode, 0);
    m_loadMode = value;
    xreadInt(value, node, info, kWidth, 256);
    m_width = value;
    xreadInt(value, node, info, kHeight, 256);
    m_height = value;
    xreadInt(value, node, info, kColorMode, 0);
    m_colorMode = value;
    xreadInt(value, node, info, kFileSize, 256);
    m_fileSize = value;
}

void CQelBitmapPeakEntry::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    xwriteString(m_fileName, node, info, kFileName);
    xwriteInt(m_commandType, node, info, kCommandType);
    xwriteBool(m_doSetSize, node, info, kDoSetSize);
    xwriteBool(m_doClearOtherChannel, node, info, kDoClearOtherChannel);
    xwriteInt(m_loadMode, node, info, kLoadMode);
    xwriteInt(m_width, node, info, kWidth);
    xwriteInt(m_height, node, info, kHeight);
    xwriteInt(m_colorMode, node, info, kColorMode);
    xwriteInt(m_fileSize, node, info, kFileSize);
}

// ------------------------------------------------------------------- data

CQelString CQelBitmapPeakStoreData::getClassName() { return CQelString(u"CQelBitmapPeakStoreData"); }

void CQelBitmapPeakStoreData::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xread(node, info);
    // The adapter is given the address of m_entries, so the archive works on the member list
    // itself and nothing has to be copied back.
    qel_refptr<CListReferenceAdapter<CQelBitmapPeakEntry>> list =
        new CListReferenceAdapter<CQelBitmapPeakEntry>(&m_entries);
    xreadReferenceList(list.get(), node, info, kEntry);
}

void CQelBitmapPeakStoreData::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwrite(node, info);
    qel_refptr<CListReferenceAdapter<CQelBitmapPeakEntry>> list =
        new CListReferenceAdapter<CQelBitmapPeakEntry>(&m_entries);
    xwriteReferenceList(list.get(), node, info, kEntry);
}

int CQelBitmapPeakStoreData::removeUnusable()
{
    auto usable = [](const CQelBitmapPeakEntry& e) {
        return e.getWidth() >= 0 && e.getWidth() <= kMaxSide && e.getHeight() >= 0 && e.getHeight() <= kMaxSide &&
               e.getColorMode() >= 0 && e.getColorMode() <= 12;
    };
    // Entries are compared by address, not content: two separate objects with equal fields both
    // stay.
    std::set<CQelBitmapPeakEntry*> seen;
    int dropped = 0;
    // The index moves on only when the entry is kept, because a removal shifts the next entry into
    // the same slot.
    for (int i = 0; i < m_entries.getCount();) {
        CQelBitmapPeakEntry* e = m_entries.get(i);
        // The order of the tests matters: null is ruled out before the entry is read, and only a
        // usable entry is remembered as seen. A width of 32768 passes and 32769 does not; zero
        // passes.
        if (!e || !usable(*e) || !seen.insert(e).second) {
            m_entries.removeAt(i);
            ++dropped;
        } else {
            ++i;
        }
    }
    return dropped;
}

QEL_REGISTER_CLASS(CQelBitmapPeakEntry, SCode(CQelBitmapPeakEntry::kClassNumber));
QEL_REGISTER_CLASS(CQelBitmapPeakStoreData, SCode(CQelBitmapPeakStoreData::kClassNumber));

// -------------------------------------------------------------- container

CQelBitmapPeakStoreContainer* CQelBitmapPeakStoreContainer::getInstance()
{
    // Made on first use, which the language guards against concurrent callers, and never deleted,
    // so it stays usable while other statics are destroyed at exit.
    static CQelBitmapPeakStoreContainer* instance = new CQelBitmapPeakStoreContainer();
    return instance;
}

CQelBitmapPeakStoreContainer::CQelBitmapPeakStoreContainer() : m_data(new CQelBitmapPeakStoreData()) {}

CQelBitmapPeakStoreContainer::~CQelBitmapPeakStoreContainer() = default;

// The caller must hold m_lock, and the plain pointer returned is good only while it does, as a
// load may release the entry afterwards.
CQelBitmapPeakEntry* CQelBitmapPeakStoreContainer::findLocked(const SBitmapLoadCommand& command, int64_t fileSize,
                                                              bool anySize)
{
    // Only entries of the same, non-empty name can match; an empty name
    // would otherwise match every entry.
    if (command.fileName.length() == 0)
        return nullptr;
    // One file may have several entries, one for each combination of type, mode and flags, so the
    // whole range of equal names is searched.
    auto range = m_map.equal_range(command.fileName);
    for (auto it = range.first; it != range.second; ++it) {
        CQelBitmapPeakEntry* e = it->second;
        if (e->getCommandType() != command.type || e->getLoadMode() != command.loadMode ||
            e->getDoClearOtherChannel() != command.clearOtherChannel || e->getDoSetSize() != command.setSize)
            continue;
        if (!anySize && e->getFileSize() != clampFileSize(fileSize))
            continue;
        return e;
    }
    return nullptr;
}

qel_refptr<CQelBitmapPeakEntry> CQelBitmapPeakStoreContainer::find(const SBitmapLoadCommand& command, int64_t fileSize)
{
    CSectionGuard guard(m_lock);
    // The returned reference is taken before the guard lets go of the lock, so the entry outlives
    // a load that clears the store.
    return findLocked(command, fileSize, fileSize == -1);
}

bool CQelBitmapPeakStoreContainer::findSize(const SBitmapLoadCommand& command, int64_t fileSize, int& width,
                                            int& height, int& colorMode)
{
    CSectionGuard guard(m_lock);
    CQelBitmapPeakEntry* e = findLocked(command, fileSize, fileSize == -1);
    if (!e)
        return false;
    width = e->getWidth();
    height = e->getHeight();
    colorMode = e->getColorMode();
    return true;
}

void CQelBitmapPeakStoreContainer::record(const SBitmapLoadCommand& command, int width, int height, int colorMode,
                                          int64_t fileSize)
{
    CSectionGuard guard(m_lock);
    // The size is ignored here so that a changed file reuses its entry: if it grew from 1000 to
    // 1200 bytes, a find with 1200 misses, and this call then overwrites the old record instead of
    // adding a second.
    CQelBitmapPeakEntry* e = findLocked(command, fileSize, true);
    if (!e) {
        e = new CQelBitmapPeakEntry();
        // The command must be set before the entry goes into the map, whose key is taken from the
        // entry's name.
        e->setCommand(command);
        m_data->add(e);
        m_map.emplace(e->getFileName(), e);
    }
    e->setWidth(width);
    e->setHeight(height);
    e->setColorMode(colorMode);
    e->setFileSize(clampFileSize(fileSize));
}

void CQelBitmapPeakStoreContainer::rebuildMap()
{
    m_map.clear();
    for (int i = 0; i < m_data->getCount(); ++i) {
        CQelBitmapPeakEntry* e = m_data->getItem(i);
        if (e)
            m_map.emplace(e->getFileName(), e);
    }
}

// The type of the object alone decides whether it is adopted; the code only reaches the log line.
// Null fails the cast and so takes the same path as a foreign object.
bool CQelBitmapPeakStoreContainer::adoptLocked(CQelOB* loaded, int code, const CQelString& source)
{
    auto* data = dynamic_cast<CQelBitmapPeakStoreData*>(loaded);
    if (data) {
        m_data = data;
        const int dropped = m_data->removeUnusable();
        if (dropped > 0)
            qelLogLine("The bitmap size store " + toUtf8(source) + " held " + std::to_string(dropped) +
                       " empty, repeated or impossible entries; they were dropped");
    } else {
        discard(loaded);
        m_data = new CQelBitmapPeakStoreData();
        qelLogLine("The bitmap size store could not be read (" + std::to_string(code) + "): " + toUtf8(source));
    }
    // Runs after the unusable entries are gone, since the map would otherwise keep pointers to
    // released ones.
    rebuildMap();
    return data != nullptr;
}

void CQelBitmapPeakStoreContainer::load(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    const CQelString file = diskPath(path);
    // Tested before anything is cleared, which is what lets a missing file leave the present
    // entries alone.
    if (!sysFileExists(file))
        return;
    // The map goes first, as its pointers do not keep the entries alive. The lock is held through
    // the reading too, so lookups on other threads wait for the finished store.
    m_map.clear();
    m_data->clear();
    CQelOB* loaded = nullptr;
    const int code = loadObjectFromBinaryFile(file, nullptr, &loaded);
    adoptLocked(loaded, code, file);
}

bool CQelBitmapPeakStoreContainer::loadFromStream(CStream* stream)
{
    CSectionGuard guard(m_lock);
    m_map.clear();
    m_data->clear();
    CQelOB* loaded = nullptr;
    // A null stream leaves loaded null, and adoptLocked then treats it like unreadable bytes: the
    // store ends empty and a line is logged.
    const int code = stream ? loadObjectFromBinaryStream(stream, nullptr, &loaded) : XDOC_CANNOT_LOAD;
    return adoptLocked(loaded, code, CQelString(u"stream"));
}

bool CQelBitmapPeakStoreContainer::save(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    const CQelString file = diskPath(path);
    const int code = saveObjectToBinaryFile(file, m_data.get());
    if (code != 0) {
        qelLogLine("The bitmap size store could not be saved (" + std::to_string(code) + "): " + toUtf8(file));
        return false;
    }
    return true;
}

bool CQelBitmapPeakStoreContainer::saveToStream(CStream* stream)
{
    CSectionGuard guard(m_lock);
    // A null stream gives false before the archive is touched; unlike save, no failure is logged
    // here.
    return stream && saveObjectToBinaryStream(stream, m_data.get()) == 0;
}

int CQelBitmapPeakStoreContainer::getEntryCount()
{
    CSectionGuard guard(m_lock);
    return m_data->getCount();
}
