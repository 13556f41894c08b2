// The world chunk file as CWorld::write produces it: a sequence of chunks,
// each a 16-byte header (ten tag characters, two zero bytes, int32 payload
// size) and its payload: "GAMEHDRQEL" (the 180-byte header block),
// "MODEL VIEW" (the main group's binary form), "MATEXTERN " (an empty
// external-material table) and "MATERIAL  " (the engine's materials).
#pragma once

#include <cstdint>

namespace worldfile {

constexpr int kChunkHeaderSize = 16;
constexpr int kTagLength = 10;
constexpr int kHeaderBlockSize = 180;
// Header block offsets and values.
constexpr int kFileKindOffset = 50;
constexpr int kFormatOffset = 51;
constexpr uint8_t kFileKind = 1;
// The readers read every payload with this value + 1.
constexpr uint8_t kFormat = 17;
// The version the payloads are written with, whatever the caller asks:
// the readers read them with no other.
constexpr int kPayloadVersion = kFormat + 1;
constexpr uint8_t kIdentifier[kTagLength] = {0x10, 0x2E, 0x04, 0x2E, 0x13, 0x53, 0x2D, 'Q', 'E', 'L'};

constexpr const char* kHeaderTag = "GAMEHDRQEL";
constexpr const char* kModelTag = "MODEL VIEW";
constexpr const char* kExternalTag = "MATEXTERN ";
constexpr const char* kMaterialTag = "MATERIAL  ";
// The external-material table and the material table's head: int32 count
// and 12 zero bytes.
constexpr int kTableHeadSize = 16;

} // namespace worldfile
