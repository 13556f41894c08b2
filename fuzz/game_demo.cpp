// Fuzz target: input demo files. The bytes are written to a real file and
// played the way the game plays them (CGameDemoManager::startPlayback: a
// root that is no demo, or a list entry that is no event, is refused). A
// demo that loaded is played frame by frame through the demo input
// wrappers until it ends, saved and read back: the second read gives the
// same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "demo/DemoInput.h"
#include "demo/GameDemo.h"
#include "io/MemoryStream.h"
#include "io/ObjectFile.h"
#include "platform/HeadlessPlatform.h"
#include "text/TextConvert.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    const std::string path = fuzzScratchFolder() + "fuzz.demo";
    if (!fuzzWriteFile(path, data, size))
        __builtin_trap();
    qel_refptr<CGameDemoManager> manager(new CGameDemoManager());
    const int code = manager->startPlayback(fromUtf8(path));
    if (manager->getState() != CGameDemoManager::StatePlaying)
        __builtin_trap();
    if (code != 0) {
        if (manager->getDemo())
            __builtin_trap(); // a refused file leaves no demo
        return 0;
    }
    CGameDemo* demo = manager->getDemo();
    if (!demo)
        __builtin_trap();
    for (int i = 0; i < demo->getEvents().getCount(); ++i)
        if (!demo->getEvents().get(i))
            __builtin_trap(); // every entry is an event

    // Played through the wrappers as the layers take input, frame by frame.
    {
        CHeadlessComputer computer;
        CDemoInput input(manager.get(), computer.getKeyboard(0), computer.getMouse(0));
        const int events = demo->getEvents().getCount();
        int frames = 0;
        while (input.beginFrame()) {
            if (++frames > events + 1)
                __builtin_trap(); // every frame takes at least one event
            CQelKeyboard* keys = input.getKeyboard();
            while (keys->hasEvents())
                (void)keys->isKeyDown(keys->popEvent().key);
            CQelMouse* mouse = input.getMouse();
            mouse->setSpeed(0.5f);
            while (mouse->hasEvents())
                (void)mouse->isButtonDown(mouse->popEvent());
            (void)mouse->getMovement();
            (void)mouse->getEventPosition();
        }
        if (input.getKeyboard()->isKeyDown('W') || input.getMouse()->isButtonDown(0))
            __builtin_trap(); // an ended demo releases everything
    }

    std::vector<uint8_t> first = fuzzSavedObjectBytes(demo);
    qel_refptr<CMemoryStream> in(new CMemoryStream(first.data(), static_cast<int>(first.size()), false));
    CQelOB* again = nullptr;
    if (loadObjectFromBinaryStream(in.get(), nullptr, &again) != 0)
        __builtin_trap(); // what is saved reads back
    qel_refptr<CGameDemo> reread = fuzzHeldObject<CGameDemo>(again);
    if (!reread || reread->getEvents().getCount() != demo->getEvents().getCount() ||
        fuzzSavedObjectBytes(reread.get()) != first)
        __builtin_trap(); // ... unchanged
    return 0;
}
