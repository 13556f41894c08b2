// The heap settings of the game's process, made once at the start of main
// (before any thread starts), so that the game and the programs that measure
// it allocate alike.
#pragma once

// Every frame allocates and frees tens of megabytes (meshes, vertex streams,
// job copies). With the C library's defaults the top of the heap is handed
// back to the kernel after each frame and faulted in again in the next one,
// which costs a tenth of the game's time. The heap keeps up to 128 MB of
// free top, grows in steps of 32 MB, and blocks up to 32 MB (the most the
// library allows) come from the heap instead of being mapped and unmapped
// one by one. All threads share the one heap: with one heap of its own for
// each thread (the library's default, up to eight per core) every worker's
// heap kept what its meshing and generation jobs had taken at their peak,
// some 70 MB of resident memory over a session. A second heap for the
// workers still kept 25-33 MB of free pages for good: the hand-back
// (sysReleaseFreeHeapPages) returns the free pages inside every heap but the
// free top of the first one only, and a worker heap's top shrinks only past
// the 128 MB threshold, more than such a heap can hold.
void keepFrameMemory();
