// Counts the allocations made while counting is on, on every thread. In
// builds without AddressSanitizer a counting operator new replaces the
// standard one in every program that links the test support (it allocates
// with malloc like the standard one) and counts what operator new hands out;
// under AddressSanitizer, which brings its own operator new, the sanitizer's
// allocator hook counts every block it hands out, from operator new and
// malloc alike. allocationCountAvailable() says whether counting works in
// this build (false only when the sanitizer refused the hook).
#pragma once

namespace testsupport {

bool allocationCountAvailable();
void startAllocationCount();
// Stops counting and answers the number of allocations since the start.
long stopAllocationCount();

} // namespace testsupport
