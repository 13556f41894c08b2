// One additional texture of a building block type: the key the material-id
// caches file it under, the image, the block type whose voxels may carry
// it, the texture mapping and the repeat handed to the voxel world.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {

class CAdditionalVoxelMaterial : public ReferenceADR {
public:
    CAdditionalVoxelMaterial(const CQelString& uniqueName, const CQelString& fileName, int32_t blockType,
                             const CIVector4& blockMapping = CIVector4(8, 8, 8, 8), int32_t globalRepeat = 8)
        : m_uniqueName(uniqueName), m_fileName(fileName), m_blockType(blockType), m_blockMapping(blockMapping),
          m_globalRepeat(globalRepeat)
    {
    }
    CQelString getClassName() override { return CQelString(u"CAdditionalVoxelMaterial"); }

    CQelString getUniqueName() const { return m_uniqueName; }
    void setUniqueName(const CQelString& name) { m_uniqueName = name; }
    CQelString getFileName() const { return m_fileName; }
    void setFileName(const CQelString& name) { m_fileName = name; }
    int32_t getBlockType() const { return m_blockType; }
    void setBlockType(int32_t type) { m_blockType = type; }
    CIVector4 getBlockMapping() const { return m_blockMapping; }
    void setBlockMapping(const CIVector4& mapping) { m_blockMapping = mapping; }
    int32_t getGlobalRepeat() const { return m_globalRepeat; }
    void setGlobalRepeat(int32_t repeat) { m_globalRepeat = repeat; }

private:
    CQelString m_uniqueName;
    CQelString m_fileName;
    int32_t m_blockType;
    CIVector4 m_blockMapping;
    int32_t m_globalRepeat;
};

} // namespace QelGame
