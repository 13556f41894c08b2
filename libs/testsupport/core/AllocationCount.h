// Counts the allocations made through operator new while counting is on, in
// builds without AddressSanitizer (which brings its own operator new);
// allocationCountAvailable() says whether counting works in this build.
// The counting operator new replaces the standard one in every program that
// links the test support (it allocates with malloc like the standard one).
#pragma once

namespace testsupport {

bool allocationCountAvailable();
void startAllocationCount();
// Stops counting and answers the number of allocations since the start.
long stopAllocationCount();

} // namespace testsupport
