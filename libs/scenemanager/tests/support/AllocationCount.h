// Counts the allocations made through operator new while counting is on, in
// builds without AddressSanitizer (which brings its own operator new);
// available() says whether counting works in this build.
#pragma once

namespace scenetest {

bool allocationCountAvailable();
void startAllocationCount();
// Stops counting and answers the number of allocations since the start.
long stopAllocationCount();

} // namespace scenetest
