// Block-type and material tables over a software canvas and a recording
// render mode, with bitmaps made in memory and preview images in a
// temporary folder.
//
//   class Tables : public testsupport::OstrelTablesFixture {};
//   TEST_F(Tables, Names)
//   {
//       addBitmap("stone.png", 64, 64);        // what loadBitmap answers
//       tables->createGlobalMaterial(info);    // voxel materials counted in made
//   }
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bitmap/PixelImage.h"
#include "scene/RecordingRenderMode.h"
#include "shader/forward/SceneShader.h"
#include "software/BinCanvas.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"

namespace testsupport {

class OstrelTablesFixture : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        mode = new RecordingRenderMode(&journal);
        mode->voxelMaterial = [this](const SVoxelMaterialDesc& desc) {
            made.push_back(desc);
            return new scenemanager::PixelMaterial(nullptr, nullptr, int32_t(made.size()));
        };
        tables = makeTables(toUtf8(path("lowres")) + "/");
    }

    qel_refptr<COstrelTables> makeTables(const std::string& previewFolder)
    {
        return new COstrelTables(tablesSetup(fromUtf8(previewFolder)));
    }

    // What the tables (or a controller's tables) are made with: the fixture's
    // render mode, canvas and bitmaps, a 256 x 256 atlas without border.
    SOstrelTablesSetup tablesSetup(const CQelString& previewFolder)
    {
        SOstrelTablesSetup setup;
        setup.renderMode = mode.get();
        setup.canvas = canvas.get();
        setup.atlasWidth = 256;
        setup.atlasHeight = 256;
        setup.atlasBorder = 0;
        setup.loadBitmap = [this](const CQelString& file) {
            auto it = bitmaps.find(toUtf8(file));
            return it == bitmaps.end() ? qel_refptr<CQelBitmap>() : it->second;
        };
        setup.previewFolder = previewFolder;
        return setup;
    }

    // An RGB bitmap under a file name: pixel (x, y) has red x / 255, green
    // y / 255 and blue `blue` / 255.
    CQelBitmap* addBitmap(const std::string& file, int w, int h, int blue = 0)
    {
        qel_refptr<CQelBitmap> bitmap = gradientBitmap(w, h, blue);
        bitmaps[file] = bitmap.get();
        return bitmap.get();
    }

    Journal journal;
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    qel_refptr<RecordingRenderMode> mode;
    std::vector<SVoxelMaterialDesc> made;
    std::map<std::string, qel_refptr<CQelBitmap>> bitmaps;
    qel_refptr<COstrelTables> tables;
};

} // namespace testsupport
