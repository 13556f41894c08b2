// The bitmap peak store: from one run to the next, the size and pixel format
// that each deferred-loaded bitmap turned out to have, keyed by the load
// command and the size of the file. A deferred load that finds its entry
// sizes the bitmap without opening the file. The store lives in the
// configuration file "bitmapprecache.cfg", an object archive in the binary
// node document form: a CQelBitmapPeakStoreData whose reference list "Entry"
// holds the CQelBitmapPeakEntry objects.
#pragma once

#include <cstdint>
#include <map>

#include "bitmap/QelBitmap.h"
#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "system/Lock.h"
#include "text/QelString.h"

class CStream;

// One recorded bitmap. Archive keys, in order, with the value a missing key
// reads as: "FileName" (empty), "CommandType" (0), "DoSetSize" (true),
// "DoClearOtherChannel" (true), "LoadMode" (0), "Width" (256), "Height"
// (256), "ColorMode" (0), "FileSize" (256).
class CQelBitmapPeakEntry : public ReferenceQelOB {
public:
    static constexpr int32_t kClassNumber = 592895;

    SCode GetTypeCode() override { return SCode(kClassNumber); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    const CQelString& getFileName() const { return m_fileName; }
    void setFileName(const CQelString& v) { m_fileName = v; }
    int32_t getCommandType() const { return m_commandType; }
    void setCommandType(int32_t v) { m_commandType = v; }
    bool getDoSetSize() const { return m_doSetSize; }
    void setDoSetSize(bool v) { m_doSetSize = v; }
    bool getDoClearOtherChannel() const { return m_doClearOtherChannel; }
    void setDoClearOtherChannel(bool v) { m_doClearOtherChannel = v; }
    int32_t getLoadMode() const { return m_loadMode; }
    void setLoadMode(int32_t v) { m_loadMode = v; }
    int32_t getWidth() const { return m_width; }
    void setWidth(int32_t v) { m_width = v; }
    int32_t getHeight() const { return m_height; }
    void setHeight(int32_t v) { m_height = v; }
    int32_t getColorMode() const { return m_colorMode; }
    void setColorMode(int32_t v) { m_colorMode = v; }
    int32_t getFileSize() const { return m_fileSize; }
    void setFileSize(int32_t v) { m_fileSize = v; }
    // The first five fields from a load command.
    void setCommand(const SBitmapLoadCommand& command);

private:
    CQelString m_fileName;
    int32_t m_commandType = 0;
    bool m_doSetSize = true;
    bool m_doClearOtherChannel = true;
    int32_t m_loadMode = 0;
    int32_t m_width = 256;
    int32_t m_height = 256;
    int32_t m_colorMode = 0;
    int32_t m_fileSize = 256;
};

// The list of entries, archived as the reference list "Entry". Adding takes
// a reference, removing and clearing release.
class CQelBitmapPeakStoreData : public ReferenceQelOB {
public:
    static constexpr int32_t kClassNumber = 748787;

    SCode GetTypeCode() override { return SCode(kClassNumber); }
    CQelString getClassName() override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    CQelBitmapPeakEntry* getItem(int index) const { return m_entries.get(index); }
    int getCount() const { return m_entries.getCount(); }
    void add(CQelBitmapPeakEntry* entry) { m_entries.pushBack(entry); }
    void insert(int index, CQelBitmapPeakEntry* entry) { m_entries.insertAt(index, entry); }
    void clear() { m_entries.clear(); }
    void removeAt(int index) { m_entries.removeAt(index); }
    void remove(CQelBitmapPeakEntry* entry) { m_entries.removeValue(entry); }
    // -1 when absent.
    int indexOf(CQelBitmapPeakEntry* entry) const { return m_entries.indexOf(entry); }

    // The largest width or height an entry may give a bitmap (the bitmaps'
    // own limit).
    static constexpr int32_t kMaxSide = 32768;
    // Drops what only a damaged or foreign file can put in the list: empty
    // slots, second mentions of one entry, and entries whose width or height
    // lies outside 0..kMaxSide or whose colour mode is not 0..12 (a deferred
    // load would size its bitmap from them without opening the file). The
    // number dropped.
    int removeUnusable();

private:
    CReferenceList<CQelBitmapPeakEntry> m_entries;
};

// One per process. All operations hold the store's lock, so deferred loads
// may run on several threads.
class CQelBitmapPeakStoreContainer : public CQelOB {
public:
    static CQelBitmapPeakStoreContainer* getInstance();

    // A private store (tests); the program uses getInstance.
    CQelBitmapPeakStoreContainer();
    ~CQelBitmapPeakStoreContainer() override;

    // The first entry (names in order, equal names in the order they were
    // entered) of the command: the same file name (both with text), command
    // type, load mode and both flags, and, unless fileSize is -1, the same
    // file size. An empty name matches no entry.
    qel_refptr<CQelBitmapPeakEntry> find(const SBitmapLoadCommand& command, int64_t fileSize);
    // The same, copying the recorded size under the lock.
    bool findSize(const SBitmapLoadCommand& command, int64_t fileSize, int& width, int& height, int& colorMode);
    // Updates the command's entry (found with any file size) or makes one.
    void record(const SBitmapLoadCommand& command, int width, int height, int colorMode, int64_t fileSize);

    // The configuration file (a disk path; a leading U+00A7 mark is
    // dropped). A missing file leaves the store as it is; an unreadable one,
    // or one holding another object, leaves it empty and logs a line.
    void load(const CQelString& path);
    // The same from the bytes of a stream (the stream's whole content): a
    // store document replaces the entries, anything else empties the store.
    // False when the bytes held no store.
    bool loadFromStream(CStream* stream);
    // Written through a temporary file that replaces the old one only when
    // it is complete; false (and a log line) when it could not be written.
    bool save(const CQelString& path);
    // The document's bytes; false when they could not be written.
    bool saveToStream(CStream* stream);

    int getEntryCount();
    CQelBitmapPeakStoreData* getData() { return m_data.get(); }

private:
    CQelBitmapPeakEntry* findLocked(const SBitmapLoadCommand& command, int64_t fileSize, bool anySize);
    // Takes the loaded object (null, a store or anything else) as the new
    // data; false when it was no store.
    bool adoptLocked(CQelOB* loaded, int code, const CQelString& source);
    void rebuildMap();

    CCriticalSection m_lock;
    std::multimap<CQelString, CQelBitmapPeakEntry*> m_map;
    qel_refptr<CQelBitmapPeakStoreData> m_data;
};
