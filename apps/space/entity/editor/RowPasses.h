// What the editor rows of the stored entity model share: the two passes of
// createGUI and the bounds of the wide numeric rows.
#pragma once

namespace QelGame::editor_rows {

// The class tree's structure pass adds only stored lists; every other pass
// adds the rows of an object's fields.
constexpr int kStructurePass = 1;
inline bool isStructurePass(int b) { return b == kStructurePass; }

// Numeric rows of counts, sizes and lengths.
constexpr int kWideBound = 1000000000;
constexpr float kWideFloatBound = 1000000000.0f;

} // namespace QelGame::editor_rows
