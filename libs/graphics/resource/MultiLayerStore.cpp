/*
 * Keeps a stack of bitmap layers backed by files, with pixels in memory only while a layer has
 * users. Layers come from existing files or from createLayers, which names swap files;
 * acquireLayer then loads or blanks the pixels, and releaseLayer saves a changed temporary layer
 * and drops them once the user count is back at zero. A cursor wraps this pair: selecting
 * acquires, while deselecting, reassigning or destroying it releases. Every acquireLayer that
 * returned true needs one matching releaseLayer, and edits to a reloaded swap layer are kept only
 * if setLayerModified is called before the last release.
 */
#include "resource/MultiLayerStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "io/FileSystem.h"
#include "resource/BitmapReference.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

bool isDiskName(const CQelString& name) { return name.length() > 0 && *name.at(0) == kDiskPathMark; }

CQelString withoutMark(const CQelString& name)
{
    return isDiskName(name) ? CQelString(name, 1, name.length() - 1) : name;
}

// The private folder is removed at exit when its files are gone.
struct SwapFolder {
    // Stays empty when the folder could not be made; createLayers then marks its layers as not
    // temporary.
    std::string path;
    SwapFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/orbendal-swap-XXXXXX";
        // mkdtemp replaces the trailing X characters in place, so it needs a writable,
        // null-terminated copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            path = buffer.data();
        else
            qelLogLine("CMultiLayerBitmapStore: cannot make a private folder for swap files");
    }
    ~SwapFolder()
    {
        if (!path.empty())
            rmdir(path.c_str());
    }
};

// A counter that never repeats in the process: two live stores never share
// swap-file names.
uint32_t nextStoreIdentity()
{
    static uint32_t counter = 0;
    return ++counter;
}

} // namespace

// The mark only selects the place to look and is no part of the real path, so it is cut off before
// the disk is asked.
bool layerFileExists(const CQelString& name)
{
    if (name.isEmpty())
        return false;
    if (isDiskName(name))
        return sysFileExists(withoutMark(name));
    return fileExists(name);
}

const std::string& swapFolder()
{
    static SwapFolder folder;
    return folder.path;
}

COneMultiLayer::~COneMultiLayer()
{
    // Both conditions guard the delete: layers made by setLayerFiles have temporary 0, so their
    // image files survive. A swap file that was never written just makes remove fail, which is
    // ignored.
    if (temporary && isDiskName(fileName)) {
        const std::string path = toUtf8(withoutMark(fileName));
        std::remove(path.c_str());
    }
    bitmap = nullptr;
}

CMultiLayerBitmapStore::CMultiLayerBitmapStore(CCanvasCreator* creator) : m_creator(creator) {}

CMultiLayerBitmapStore::~CMultiLayerBitmapStore()
{
    m_creator = nullptr;
    m_layers.clear();
}

void CMultiLayerBitmapStore::setLayerFiles(const std::vector<CQelString>& files)
{
    m_layers.clear();
    m_width = -1;
    m_height = -1;
    for (const CQelString& file : files) {
        qel_refptr<COneMultiLayer> layer = new COneMultiLayer();
        layer->temporary = 0;
        layer->fileName = file;
        m_layers.push_back(layer);
        // Files are probed until one yields a positive size; later ones are not opened here. If
        // none does, width and height stay -1.
        if (m_width == -1 && m_creator && layerFileExists(file)) {
            qel_refptr<CQelBitmap> probe = m_creator->createBitmap();
            if (probe) {
                probe->loadFromFile(file, true, true, 0);
                if (probe->getWidth() > 0 && probe->getHeight() > 0) {
                    m_width = probe->getWidth();
                    m_height = probe->getHeight();
                }
            }
        }
    }
}

void CMultiLayerBitmapStore::loadSequence(const CQelString& firstFile)
{
    if (!layerFileExists(firstFile))
        return;
    std::vector<CQelString> list{firstFile};
    // The folder with its separator; a bare name finds its siblings in the
    // same (current) folder.
    int cut = -1;
    for (int i = 0; i < firstFile.length(); ++i) {
        const char16_t c = *firstFile.at(i);
        if (c == u'/' || c == u'\\' || c == u':')
            cut = i;
    }
    CQelString folder;
    if (cut >= 0)
        firstFile.copySubstring(folder, 0, cut + 1);
    else if (isDiskName(firstFile))
        folder = CQelString(u"\u00A7");
    // The number in the first file's own name is not read. For §art/0001.png the folder is §art/
    // and the search starts at §art/0002.png; if 0003.png is missing, the list ends there even
    // when 0004.png exists.
    for (int n = 2; n <= 9999; ++n) {
        const CQelString name = folder + fromIntZeroPadded(n, 4) + u".png";
        if (!layerFileExists(name))
            break;
        list.push_back(name);
    }
    setLayerFiles(list);
}

void CMultiLayerBitmapStore::createLayers(int width, int height, int count)
{
    m_width = width;
    m_height = height;
    const std::string& folder = swapFolder();
    // Disk-marked names in the private folder: written and read on disk,
    // never in the current folder and never over a file of a sequence.
    m_baseName = CQelString(u"\u00A7") + fromUtf8(folder) + u"/memoryfile_" +
                 fromInt(static_cast<int>(nextStoreIdentity())) + u".jpg";
    for (int i = 0; i < count; ++i) {
        qel_refptr<COneMultiLayer> layer = new COneMultiLayer();
        layer->temporary = folder.empty() ? 0 : 1; // no folder: nothing is ever written
        // The number continues from the layers already present. In an empty store with identity 1,
        // the first two names end in memoryfile_1.jpg_0 and memoryfile_1.jpg_1.
        layer->fileName = m_baseName + u"_" + fromInt(static_cast<int>(m_layers.size()));
        m_layers.push_back(layer);
    }
}

COneMultiLayer* CMultiLayerBitmapStore::getLayer(int index)
{
    return valid(index) ? m_layers[static_cast<size_t>(index)].get() : nullptr;
}

bool CMultiLayerBitmapStore::acquireLayer(int index)
{
    COneMultiLayer* layer = getLayer(index);
    if (!layer)
        return false;
    // The user is counted before loading, so a true result must be released even if no bitmap
    // could be made; getLayerBitmap then gives null.
    ++layer->users;
    if (layer->bitmap)
        return true;
    qel_refptr<CQelBitmap> bitmap = m_creator ? m_creator->createBitmap() : nullptr;
    if (!bitmap)
        return true;
    if (layerFileExists(layer->fileName)) {
        bitmap->loadFromFile(layer->fileName, true, true, 0);
        layer->modified = 0;
    } else {
        bitmap->setSize(m_width > 0 ? m_width : 0, m_height > 0 ? m_height : 0, 1);
        // A blank layer has no file yet, so it counts as changed and a temporary one is written on
        // its last release.
        layer->modified = 1;
    }
    layer->bitmap = bitmap;
    return true;
}

bool CMultiLayerBitmapStore::releaseLayer(int index)
{
    COneMultiLayer* layer = getLayer(index);
    if (!layer || layer->users <= 0)
        return false;
    // With two users the first release only lowers the count to 1; saving and dropping wait for
    // the second.
    if (--layer->users != 0)
        return true;
    if (layer->temporary && layer->modified && layer->bitmap)
        layer->bitmap->saveToFile(layer->fileName, 1);
    layer->bitmap = nullptr;
    return true;
}

void CMultiLayerBitmapStore::setLayerModified(int index)
{
    if (COneMultiLayer* layer = getLayer(index))
        layer->modified = 1;
}

CQelBitmap* CMultiLayerBitmapStore::getLayerBitmap(int index)
{
    COneMultiLayer* layer = getLayer(index);
    return layer ? layer->bitmap.get() : nullptr;
}

CQelString CMultiLayerBitmapStore::getLayerFileName(int index)
{
    COneMultiLayer* layer = getLayer(index);
    return layer ? layer->fileName : CQelString();
}

// --- cursor

CBitmapLayerCursor::CBitmapLayerCursor(CBitmapReference* handle) : m_handle(handle) {}

CBitmapLayerCursor::CBitmapLayerCursor(const CBitmapLayerCursor& other) : m_handle(other.m_handle)
{
    // The flag must be copied before select, which reads it to decide whether to lock. The copy
    // becomes a further user of the layer.
    m_lockFlag = other.m_lockFlag;
    select(other.m_index);
}

CBitmapLayerCursor& CBitmapLayerCursor::operator=(const CBitmapLayerCursor& other)
{
    if (this == &other)
        return *this;
    // Must run while the old handle and lock flag are still in place, since they tell which store
    // to release and whether to unlock.
    deselect();
    m_handle = other.m_handle;
    m_lockFlag = other.m_lockFlag;
    select(other.m_index);
    return *this;
}

CBitmapLayerCursor::~CBitmapLayerCursor()
{
    deselect();
    m_lock = CBitmapLock();
    m_handle = nullptr;
    m_bitmap = nullptr;
}

void CBitmapLayerCursor::deselect()
{
    if (m_index == -1)
        return;
    // Unlocking comes before releaseLayer, which may save the bitmap and drop the store's
    // reference to it.
    if (m_lockFlag && m_bitmap)
        m_bitmap->unlock(m_lock);
    m_bitmap = nullptr;
    if (m_handle && m_handle->getStore())
        m_handle->getStore()->releaseLayer(m_index);
    m_index = -1;
}

void CBitmapLayerCursor::select(int index)
{
    if (index == m_index)
        return;
    deselect();
    CMultiLayerBitmapStore* store = m_handle ? m_handle->getStore() : nullptr;
    // On failure the cursor stays deselected with index -1, as the earlier layer was already let
    // go.
    if (index == -1 || !store || !store->acquireLayer(index))
        return;
    m_index = index;
    m_bitmap = store->getLayerBitmap(index);
    if (m_lockFlag && m_bitmap)
        m_bitmap->lock(m_lock);
}

void CBitmapLayerCursor::selectIfValid(int index)
{
    // Without a handle the count is taken as 1, but index 0 still selects nothing because select
    // finds no store.
    const int count = m_handle ? m_handle->getLayerCount() : 1;
    if (index >= 0 && index < count)
        select(index);
    else
        deselect();
}
