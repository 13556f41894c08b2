// What the plant archive tells the plant loader.
#pragma once

// The element links this thread's archive reads have refused so far because
// they would have made an element its own ancestor (each is logged).
int plantLinksRefused();
