#include "bitmap/BitmapPeakStore.h"

#include <cstring>

#include "core/Log.h"
#include "io/MemoryStream.h"
#include "system/SystemServices.h"

namespace {

constexpr int32_t kStoreTag = 0x53504251; // "QBPS"
constexpr int32_t kStoreVersion = 1;
constexpr int32_t kMaxEntries = 1000000;
// Smallest stored entry: an empty name record and the fixed fields.
constexpr int kMinEntryBytes = 4 + 4 + 1 + 1 + 5 * 4;

bool readI32(CStream& s, int32_t& v)
{
    uint8_t b[4];
    if (s.read(b, 4) != 4)
        return false;
    v = static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool readFlag(CStream& s, bool& v)
{
    uint8_t b;
    if (s.read(&b, 1) != 1)
        return false;
    v = b != 0;
    return true;
}

CQelString diskPath(const CQelString& path)
{
    if (path.length() > 0 && path.c_str()[0] == u'\u00A7')
        return CQelString(path, 1, path.length() - 1);
    return path;
}

int32_t clampFileSize(int64_t size)
{
    if (size > INT32_MAX)
        return INT32_MAX;
    if (size < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(size);
}

} // namespace

CQelString CQelBitmapPeakEntry::getClassName() { return CQelString(u"CQelBitmapPeakEntry"); }

void CQelBitmapPeakEntry::setCommand(const SBitmapLoadCommand& command)
{
    m_fileName = command.fileName;
    m_commandType = command.type;
    m_doSetSize = command.setSize;
    m_doClearOtherChannel = command.clearOtherChannel;
    m_loadMode = command.loadMode;
}

void CQelBitmapPeakEntry::writeFields(CStream& stream) const
{
    stream.writeString(m_fileName);
    stream.writeInt(m_commandType);
    stream.writeUChar(m_doSetSize ? 1 : 0);
    stream.writeUChar(m_doClearOtherChannel ? 1 : 0);
    stream.writeInt(m_loadMode);
    stream.writeInt(m_width);
    stream.writeInt(m_height);
    stream.writeInt(m_colorMode);
    stream.writeInt(m_fileSize);
}

bool CQelBitmapPeakEntry::readFields(CStream& stream)
{
    int32_t nameLength;
    if (!readI32(stream, nameLength))
        return false;
    // The name record: length, then UTF-16LE units, checked against the data.
    const int known = stream.getSize();
    if (nameLength < 0 || nameLength > 32768 ||
        (known > 0 && int64_t(nameLength) * 2 > int64_t(known) - stream.tell()))
        return false;
    std::u16string text(static_cast<size_t>(nameLength), u'\0');
    for (int i = 0; i < nameLength; ++i) {
        uint8_t b[2];
        if (stream.read(b, 2) != 2)
            return false;
        text[static_cast<size_t>(i)] = static_cast<char16_t>(b[0] | (b[1] << 8));
    }
    CQelString name;
    name.assign(text.c_str(), nameLength);
    m_fileName = name;
    return readI32(stream, m_commandType) && readFlag(stream, m_doSetSize) && readFlag(stream, m_doClearOtherChannel) &&
           readI32(stream, m_loadMode) && readI32(stream, m_width) && readI32(stream, m_height) &&
           readI32(stream, m_colorMode) && readI32(stream, m_fileSize);
}

CQelString CQelBitmapPeakStoreData::getClassName() { return CQelString(u"CQelBitmapPeakStoreData"); }

void CQelBitmapPeakStoreData::writeToStream(CStream& stream) const
{
    stream.writeInt(kStoreTag);
    stream.writeInt(kStoreVersion);
    stream.writeInt(getCount());
    for (int i = 0; i < getCount(); ++i)
        getItem(i)->writeFields(stream);
}

bool CQelBitmapPeakStoreData::readFromStream(CStream& stream)
{
    clear();
    int32_t tag, version, count;
    if (!readI32(stream, tag) || !readI32(stream, version) || !readI32(stream, count))
        return false;
    if (tag != kStoreTag || version != kStoreVersion || count < 0 || count > kMaxEntries)
        return false;
    const int known = stream.getSize();
    if (known > 0 && int64_t(count) * kMinEntryBytes > int64_t(known) - stream.tell())
        return false;
    for (int i = 0; i < count; ++i) {
        qel_refptr<CQelBitmapPeakEntry> entry = new CQelBitmapPeakEntry();
        if (!entry->readFields(stream)) {
            clear();
            return false;
        }
        add(entry.get());
    }
    return true;
}

CQelBitmapPeakStoreContainer* CQelBitmapPeakStoreContainer::getInstance()
{
    static CQelBitmapPeakStoreContainer* instance = new CQelBitmapPeakStoreContainer();
    return instance;
}

CQelBitmapPeakStoreContainer::CQelBitmapPeakStoreContainer() : m_data(new CQelBitmapPeakStoreData()) {}

CQelBitmapPeakStoreContainer::~CQelBitmapPeakStoreContainer() = default;

CQelBitmapPeakEntry* CQelBitmapPeakStoreContainer::findLocked(const SBitmapLoadCommand& command, int64_t fileSize,
                                                              bool anySize)
{
    if (command.fileName.length() == 0)
        return nullptr;
    auto range = m_map.equal_range(command.fileName);
    for (auto it = range.first; it != range.second; ++it) {
        CQelBitmapPeakEntry* e = it->second;
        if (e->getFileName().length() == 0)
            continue;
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
    CQelBitmapPeakEntry* e = findLocked(command, fileSize, true);
    if (!e) {
        e = new CQelBitmapPeakEntry();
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

void CQelBitmapPeakStoreContainer::load(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    const CQelString file = diskPath(path);
    if (!sysFileExists(file))
        return;
    m_map.clear();
    m_data->clear();
    CMemoryStream bytes;
    if (bytes.loadFromFile(file) == CMemoryStream::ResultOk) {
        qel_refptr<CQelBitmapPeakStoreData> data = new CQelBitmapPeakStoreData();
        if (data->readFromStream(bytes))
            m_data = data.get();
        else
            qelLogLine(CQelString(u"The bitmap size store could not be read: ") + file);
    }
    rebuildMap();
}

bool CQelBitmapPeakStoreContainer::save(const CQelString& path)
{
    CSectionGuard guard(m_lock);
    CMemoryStream bytes;
    m_data->writeToStream(bytes);
    if (bytes.saveToFile(diskPath(path)) != CMemoryStream::ResultOk) {
        qelLogLine(CQelString(u"The bitmap size store could not be saved: ") + diskPath(path));
        return false;
    }
    return true;
}

int CQelBitmapPeakStoreContainer::getEntryCount()
{
    CSectionGuard guard(m_lock);
    return m_data->getCount();
}
