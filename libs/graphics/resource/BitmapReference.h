// CBitmapReference: the shared image handle. It loads its bitmap by the load
// mode of its container (plain image, colour plus alpha file, mask, colour
// mask, alpha image, or the placeholder), replaces a missing file by the
// 64 x 64 checkerboard, counts the bitmap's memory against its container and
// can stand in the container's load queue, ordered by age and priority.
// CBitmapContainer makes room in its memory budget by giving up the oldest
// queued bitmaps that only bitmap managers hold.
//
// CDefaultBitmapManager caches handles placed in a 3D integer space and
// grouped by a key, and finds a cached handle that covers a requested area.
//
// Load modes: 0 placeholder, 1 plain image, 2 colour image + alpha file,
// 3 mask (black transparent), 4 colour mask (brightness as alpha), 5 alpha.
//
// The spatial index of a manager group is the core DefaultVolumeStructure.
//
// Main thread only; no locks.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "canvas/Canvas.h"
#include "containers/VolumeStructure.h"
#include "math/Box.h"
#include "resource/ResourceReference.h"

class CQelBitmap;
class CBaseBitmapManager;
class CBitmapContainer;
class CMultiLayerBitmapStore;

struct CBitmapGroupKey {
    double value = 0.0;
    int32_t a = 0;
    int32_t b = 0;

    bool operator<(const CBitmapGroupKey& o) const
    {
        if (value != o.value)
            return value < o.value;
        if (a != o.a)
            return a < o.a;
        return b < o.b;
    }
    bool operator==(const CBitmapGroupKey& o) const { return value == o.value && a == o.a && b == o.b; }
    bool operator<=(const CBitmapGroupKey& o) const { return !(o < *this); }
};

struct CBitmapArea {
    CIntBox source{CIVector3(0, 0, 0), CIVector3(256, 256, 256)};
    CIntBox target{CIVector3(0, 0, 0), CIVector3(0, 0, 0)};
    float scale = 1.0f;
    CBitmapGroupKey group;
    uint8_t matchAny = 0;
    uint8_t exclusive = 0;

    // The value itself when the scale is 1 (within 0.001), else scaled and
    // rounded half away from zero.
    int scaled(int value) const;
};

// Score = sequence + tenths / 10 + (int)(priority * 100); ties by owner.
struct SBitmapQueueEntry {
    int32_t sequence = 0;
    int32_t tenths = 0;
    float priority = 0.0f;
    CBitmapReference* owner = nullptr;

    int64_t score() const
    {
        return int64_t(sequence) + tenths / 10 + static_cast<int64_t>(priority * 100.0f);
    }
    bool operator<(const SBitmapQueueEntry& o) const
    {
        const int64_t a = score(), b = o.score();
        if (a != b)
            return a < b;
        return reinterpret_cast<uintptr_t>(owner) < reinterpret_cast<uintptr_t>(o.owner);
    }
};

class CBitmapReference : public CResourceReference {
public:
    CBitmapReference(CBitmapContainer* container, CCanvasCreator* creator, const CQelString& name,
                     const CQelString& secondName, int loadMode, bool lazy);
    // Wraps a bitmap: load mode 1; with a container its data size is counted.
    CBitmapReference(CBitmapContainer* container, CCanvasCreator* creator, CQelBitmap* bitmap);
    // Wraps a layered store and selects layer 0; counted as 1024 bytes.
    CBitmapReference(CBitmapContainer* container, CCanvasCreator* creator, CMultiLayerBitmapStore* store);
    ~CBitmapReference() override;

    void dispose() override;
    void setGenerator(CGeneralGenerationClass* generator) override;
    void load() override;
    void setPriority(float priority) override;
    float getPriority() override { return m_entry.priority; }
    // load, then the bitmap (null for a store without a selected layer).
    virtual CQelBitmap* getBitmap();

    int getWidth();
    int getHeight();
    const CQelString& getSecondName() const { return m_secondName; }
    int getLoadMode() const { return m_loadMode; }
    const CBitmapArea& getArea() const { return m_area; }
    void setArea(const CBitmapArea& area);
    void setQueued(bool queued);
    bool isQueued() const { return m_queued != 0; }
    void setQueueEntry(int sequence, int tenths, float priority);
    const SBitmapQueueEntry& getQueueEntry() const { return m_entry; }
    int getManagerCount() const { return static_cast<int>(m_managers.size()); }
    void addManager(CBaseBitmapManager* manager) { m_managers.insert(manager); }
    void removeManager(CBaseBitmapManager* manager) { m_managers.erase(manager); }
    void removeFromAllManagers();
    void assignSequenceNumber();
    const CQelString& getSecondText() const { return m_secondText; }
    void setSecondText(const CQelString& text) { m_secondText = text; }
    CBitmapContainer* getBitmapContainer() const;
    CCanvasCreator* getCreator() const { return m_creator.get(); }

    // Layers of a wrapped store.
    void selectLayer(int index);
    void setLayer(int index);
    int getLayerCount();
    int getLayerIndex() const { return m_layerIndex; }
    CMultiLayerBitmapStore* getStore() const { return m_store.get(); }
    CQelBitmap* getCurrentBitmap();
    CQelString getLayerFileName(int index);

private:
    friend class CBitmapContainer;
    void makePlaceholder(CQelBitmap* bitmap, int format);
    void countSize();

    CQelString m_secondName;
    int32_t m_loadMode = 1;
    CBitmapArea m_area;
    SBitmapQueueEntry m_entry;
    uint8_t m_queued = 0;
    int32_t m_layerIndex = -1;
    CQelString m_secondText;
    std::set<CBaseBitmapManager*> m_managers;
    qel_refptr<CMultiLayerBitmapStore> m_store;
    qel_refptr<CCanvasCreator> m_creator;
};

class CBitmapCreationInfo : public ReferenceQelOB {
public:
    CQelString secondName;
    uint8_t lazy = 0;
};

class CBitmapContainer : public CResourceContainer {
public:
    static constexpr int kDefaultBudget = 67108864;

    CBitmapContainer(int loadMode, CCanvasCreator* creator);
    ~CBitmapContainer() override;

    CResourceReference* create(const CQelString& name, ReferenceQelOB* creationData) override;
    CQelString makeKey(const CQelString& name, ReferenceQelOB* creationData) override;
    virtual CBitmapReference* getWithSecondName(const CQelString& name, const CQelString& secondName, bool lazy);
    virtual CBitmapReference* getByName(const CQelString& name, bool lazy);

    // A new handle (count 0, queued, not shared by key) after making room
    // within the budget.
    CBitmapReference* createBitmap(int width, int height, int layers, int format, bool flag);
    void enqueue(CBitmapReference* handle);
    void dequeue(CBitmapReference* handle);
    int getLoadMode() const { return m_loadMode; }
    int getMemoryBudget() const { return m_budget; }
    void setMemoryBudget(int budget) { m_budget = budget; }
    CCanvasCreator* getCreator() const { return m_creator.get(); }
    int getQueueSize() const { return static_cast<int>(m_queue.size()); }
    // The queued handles from the lowest score.
    std::vector<CBitmapReference*> queuedHandles() const;

private:
    void makeRoom(int64_t size);

    int32_t m_loadMode;
    int32_t m_budget = kDefaultBudget;
    qel_refptr<CCanvasCreator> m_creator;
    std::set<SBitmapQueueEntry> m_queue;
};

struct SBitmapRangeQuery {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    CBitmapGroupKey low;
    CBitmapGroupKey high;
};

class CBaseBitmapManager : public ReferenceQelOB {
public:
    virtual void add(CBitmapReference* handle) = 0;
    virtual void remove(CBitmapReference* handle) = 0;
    virtual void removeInRange(const SBitmapRangeQuery& query) = 0;
    virtual CBitmapReference* find(const CBitmapArea& area) = 0;
};

class CDefaultBitmapManager : public CBaseBitmapManager {
public:
    ~CDefaultBitmapManager() override;
    void add(CBitmapReference* handle) override;
    void remove(CBitmapReference* handle) override;
    void removeInRange(const SBitmapRangeQuery& query) override;
    CBitmapReference* find(const CBitmapArea& area) override;
    virtual void removeAll();
    int getHandleCount() const { return static_cast<int>(m_handles.size()); }

private:
    std::map<CBitmapGroupKey, qel_refptr<DefaultVolumeStructure>> m_groups;
    std::map<CBitmapReference*, qel_refptr<CBitmapReference>> m_handles;
};
