// The block tables of the voxel benchmarks' worlds.
#pragma once

#include <cstdint>

#include "scene/RecordingRenderMode.h"
#include "shader/forward/SceneShader.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "voxel/world/BlockTables.h"

// Tables that draw into the recording mode: every voxel material becomes a
// pixel material numbered from 1 (counted in `materials`), on a 256 x 256
// atlas without border, with the previews under the folder's "lowres/".
inline SOstrelTablesSetup benchTablesSetup(testsupport::RecordingRenderMode& mode, CBinCanvas& canvas,
                                           testsupport::TempFolder& folder, int32_t& materials)
{
    mode.voxelMaterial = [&materials](const SVoxelMaterialDesc&) {
        return new scenemanager::PixelMaterial(nullptr, nullptr, ++materials);
    };
    SOstrelTablesSetup setup;
    setup.renderMode = &mode;
    setup.canvas = &canvas;
    setup.atlasWidth = setup.atlasHeight = 256;
    setup.atlasBorder = 0;
    setup.previewFolder = folder.wide("lowres") + CQelString(u"/");
    return setup;
}
