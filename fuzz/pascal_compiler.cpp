// libFuzzer target of the Pascal compiler: arbitrary text (and mutations of
// the seed programs in corpus/pascal_compiler/) goes through the scanner,
// the parser and the code generator; what compiles is written out as C++
// and Lua source and runs for a small budget on a machine whose input and
// output go through a hook.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "compiler/Compilation.h"
#include "compiler/Program.h"
#include "core/Log.h"
#include "text/TextFile.h"
#include "vm/VirtualPC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qelSetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size > 100000)
        return 0;
    CPascalCompilation compilation;
    compilation.setSourceText(decodeTextFileBytes(reinterpret_cast<const char*>(data), static_cast<long long>(size)));
    if (compilation.compile() != 0)
        return 0;
    compilation.getProgram()->emitCpp();
    compilation.getProgram()->emitLua();
    qel_refptr<FuzzQuietHook> hook(new FuzzQuietHook);
    VirtualPC* machine = compilation.makeMachine(hook.get());
    machine->run(20000);
    return 0;
}
