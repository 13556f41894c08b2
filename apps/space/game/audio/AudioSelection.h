// The listener's choice of the strongest sounds it senses.
#pragma once

namespace QelGame {

constexpr int audioChannelCount = 8;

// Walks the strengths in order and keeps the strongest eight: each one goes
// into the cursor's place when that place is empty or holds a strength not
// above it; after each placement the cursor moves to the first empty place,
// else to the weakest one (the first of equal ones). So on equal strength
// the one met later wins. chosen gets the indexes in place order, -1 for
// places left empty; the number of places filled is returned.
int selectStrongest(const float* strengths, int count, int (&chosen)[audioChannelCount]);

} // namespace QelGame
