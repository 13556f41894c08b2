// libFuzzer target: bytes go to the compiled-unit reader and to the
// type-information reader; a unit that loads runs under a small budget on a
// machine whose input and output go through a hook (a unit that reads would
// otherwise wait on the fuzzer's standard input).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/Log.h"
#include "core/Report.h"
#include "io/MemoryStream.h"
#include "unit/VirtualUnit.h"
#include "vm/VirtualPC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qelSetLogSink([](std::string_view) {});
        qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20))
        return 0;
    CMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int>(size), false);
    VirtualProgram program;
    if (program.read(&stream, 0, 2) == 0) {
        // The rest of the bytes describe the types the code may name.
        program.getTypeInfo()->read(&stream, 0, 0);
        qel_refptr<ForeignFuncDescTable> table(new ForeignFuncDescTable);
        for (int32_t i = 0; i < program.getForeignCount(); ++i)
            table->addFunction(program.getForeignName(i), [](VirtualPC*, uint8_t*, uint8_t*) { return true; });
        try {
            qel_refptr<FuzzQuietHook> hook(new FuzzQuietHook);
            qel_refptr<VirtualPC> machine(new VirtualPC(&program, table.get(), hook.get()));
            machine->run(2000);
        } catch (const CQelException&) {
        }
    } else {
        CMemoryStream again(const_cast<uint8_t*>(data), static_cast<int>(size), false);
        VirtualUnit unit;
        unit.getTypeInfo()->read(&again, 0, 0);
    }
    return 0;
}
