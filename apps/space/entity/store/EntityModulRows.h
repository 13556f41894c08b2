// The rows of the entity library's creatable module classes in the table of
// module classes (the game's rows are in its class/ModulTable.h): a class's
// row is its position in that table, and the store describes the
// registered classes in row order.
#pragma once

namespace QelGame {

enum EntityModulRow : int {
    rowEffectReceiverModul = 26,
    rowEffectOnceRay = 27,
    rowEffectOncePoint = 28,
    rowEffectSenderModul = 29,
    // 30 is the game's LineSenderModul.
    rowPointSenderModul = 31,
};

} // namespace QelGame
