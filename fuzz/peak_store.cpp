// Fuzz target: the bitmap peak store ("bitmapprecache.cfg"). Arbitrary bytes
// are loaded as the store's object archive. A load either gives a store of
// real entries (with sizes a bitmap can have) or an empty one; either way
// every loaded entry answers its own lookup, recording stays possible, and
// the store saves and loads back to the same entries and the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/BitmapPeakStore.h"
#include "core/Log.h"
#include "io/MemoryStream.h"

namespace {

std::vector<uint8_t> saved(CQelBitmapPeakStoreContainer& store)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream());
    if (!store.saveToStream(out.get()))
        __builtin_trap();
    return std::vector<uint8_t>(out->getData(), out->getData() + out->getSize());
}

SBitmapLoadCommand commandOf(const CQelBitmapPeakEntry& e)
{
    return SBitmapLoadCommand{e.getCommandType(), e.getFileName(), e.getDoSetSize(), e.getDoClearOtherChannel(),
                              e.getLoadMode()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qelSetLogSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    qel_refptr<CMemoryStream> in(new CMemoryStream(bytes.data(), static_cast<int>(bytes.size()), false));
    CQelBitmapPeakStoreContainer store;
    store.record(SBitmapLoadCommand{1, CQelString(u"before.png"), true, true, 0}, 1, 1, 1, 1);
    const bool isStore = store.loadFromStream(in.get());
    const int count = store.getEntryCount();
    if (!isStore && count != 0)
        __builtin_trap(); // a failed load keeps nothing
    for (int i = 0; i < count; ++i) {
        CQelBitmapPeakEntry* e = store.getData()->getItem(i);
        if (!e)
            __builtin_trap(); // empty slots are dropped on loading
        if (e->getWidth() < 0 || e->getWidth() > CQelBitmapPeakStoreData::kMaxSide || e->getHeight() < 0 ||
            e->getHeight() > CQelBitmapPeakStoreData::kMaxSide || e->getColorMode() < 0 || e->getColorMode() > 12)
            __builtin_trap(); // no bitmap could be sized from it
        // Every entry with a name is found by its own command (perhaps as an
        // earlier entry of the same command).
        if (e->getFileName().length() > 0 && !store.find(commandOf(*e), -1))
            __builtin_trap();
    }

    // Recording the first entry's command again updates it; a new name adds
    // one entry.
    if (count > 0 && store.getData()->getItem(0)->getFileName().length() > 0) {
        store.record(commandOf(*store.getData()->getItem(0)), 2, 3, 1, 4);
        if (store.getEntryCount() != count)
            __builtin_trap();
    }
    store.record(SBitmapLoadCommand{1, CQelString(u"fuzz/new.png"), true, true, 0}, 5, 6, 3, 7);
    const int recorded = store.getEntryCount();

    // Saved, loaded and saved again: the same entries and the same bytes.
    const std::vector<uint8_t> first = saved(store);
    std::vector<uint8_t> copy = first;
    qel_refptr<CMemoryStream> back(new CMemoryStream(copy.data(), static_cast<int>(copy.size()), false));
    CQelBitmapPeakStoreContainer again;
    if (!again.loadFromStream(back.get()) || again.getEntryCount() != recorded || saved(again) != first)
        __builtin_trap();
    return 0;
}
