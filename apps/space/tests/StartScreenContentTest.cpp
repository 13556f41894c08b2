// The start screen's pictures: the generated banner, clouds and tip
// pictures against the picture manifest (apps/space/game/tests/data/
// content/pictures.txt) and the start screen's own tip list, each read back
// by ImageMagick; and the real pictures drawn by the start screen's desktop
// painter on an OpenGL canvas: clouds that are not one colour, the banner
// at the top centre 100 pixels down standing out from the clouds beside
// it, and the shown tip's picture in the page panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "GUILayer.h"
#include "bitmap/MagickPicture.h"
#include "core/Random.h"
#include "desktop/BitmapDesktopPainter.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopHelpText.h"
#include "gl/GLApi.h"
#include "gl/texture/GLBitmap.h"
#include "bitmap/QelBitmap.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "io/FileSystem.h"
#include "resource/BitmapReference.h"
#include "text/TextConvert.h"

#ifdef ORB_GAME_DIR
namespace {

// The names the start screen loads, in its order: banner, clouds, tips.
std::vector<std::string> startScreenPictures()
{
    std::vector<std::string> names{toUtf8(CQelString(CGUILayer::kBanner))};
    for (int i = 1; i <= 6; ++i)
        names.push_back("hud/cloud" + std::to_string(i) + ".jpg");
    for (const CGUILayer::STip& tip : CGUILayer::kTips) {
        const std::string name = toUtf8(CQelString(tip.name));
        names.push_back("manual/startscreen/" + (name == "recipes" ? std::string("recipes2") : name) + ".jpg");
    }
    return names;
}

std::vector<std::string> manifest()
{
    std::ifstream in(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/content/pictures.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            names.push_back(line.substr(0, line.find('\t')));
    return names;
}

// The spread of a channel over the picture (largest minus smallest value).
int spread(const testsupport::MagickPicture& p, int channel)
{
    int lo = 255, hi = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            lo = std::min(lo, p.at(x, y, channel));
            hi = std::max(hi, p.at(x, y, channel));
        }
    return hi - lo;
}

TEST(StartScreenContent, TheManifestListsEveryPictureTheStartScreenLoadsAndEachIsAPicture)
{
    const std::vector<std::string> listed = manifest();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size()) << "a name listed twice";
    std::vector<std::string> asked = startScreenPictures();
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), std::set<std::string>(listed.begin(), listed.end()));
    ASSERT_EQ(asked.size(), 37u);

    std::vector<testsupport::MagickPicture> tips;
    for (const std::string& name : listed) {
        const testsupport::MagickPicture p = testsupport::readMagickPicture(std::string(ORB_GAME_DIR) + "/" + name);
        ASSERT_TRUE(p.valid()) << name << " is missing from the game folder or does not decode";
        EXPECT_GT(std::max({spread(p, 0), spread(p, 1), spread(p, 2)}), 60) << name << " is nearly one colour";
        if (name.rfind("manual/startscreen/", 0) == 0) {
            EXPECT_EQ(p.width, 256) << name;
            EXPECT_EQ(p.height, 192) << name;
            tips.push_back(p);
        }
        if (name == "hud/orbendalbanner.png") {
            EXPECT_EQ(p.alpha(0, 0), 0) << "the banner's corners are clear";
            EXPECT_EQ(p.alpha(p.width / 2, p.height / 2), 255) << "its lettering is solid";
        }
    }
    // No two tips share a picture: each pair differs on average by more
    // than JPEG noise.
    ASSERT_EQ(tips.size(), 30u);
    for (size_t a = 0; a < tips.size(); ++a)
        for (size_t b = a + 1; b < tips.size(); ++b) {
            long long sum = 0;
            for (int y = 0; y < 192; y += 2)
                for (int x = 0; x < 256; x += 2)
                    for (int c = 0; c < 3; ++c)
                        sum += std::abs(tips[a].at(x, y, c) - tips[b].at(x, y, c));
            EXPECT_GT(sum / (96 * 128 * 3), 4) << "tips " << a << " and " << b << " look alike";
        }
}

// The start screen's painter with the game folder's pictures on the test
// window's canvas (960 x 720).
class GLStartScreenPictures : public testsupport::GLTest {
protected:
    using Pixel = std::array<int, 3>;

    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        folder = fromUtf8(ORB_GAME_DIR);
        mounted = CFileSystem::getInstance()->addArchive(folder, CQelString(u"filesystem")) != nullptr;
        ASSERT_TRUE(mounted);
        canvas = testsupport::makeGLTestCanvas();
        canvas->setDrawMode(3); // the start screen's mode
        desktop = new CEDesktop(canvas.get());
        desktop->setWidth(canvas->getWidth());
        desktop->setHeight(canvas->getHeight());
        qelSrand(7);
        painter = new CEBitmapDesktopPainter(desktop.get());
        desktop->painter = painter.get();
    }
    void TearDown() override
    {
        if (desktop)
            desktop->painter = nullptr;
        painter = nullptr;
        desktop = nullptr;
        if (canvas)
            canvas->setDrawMode(0);
        canvas = nullptr;
        if (mounted)
            CFileSystem::getInstance()->removeArchive(folder);
        testsupport::GLTest::TearDown();
    }
    qel_refptr<CBitmapReference> load(const std::string& name)
    {
        // Made by the OpenGL canvas itself: the process's resource
        // controller may have been made before any OpenGL creator.
        qel_refptr<CQelBitmap> bitmap = canvas->CreateCBitmap();
        bitmap->loadFromFile(fromUtf8(name), true, false, 1);
        return qel_refptr<CBitmapReference>(new CBitmapReference(nullptr, nullptr, bitmap.get()));
    }
    void frame(double dt)
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        desktop->paint(dt);
        canvas->flushBatch();
        glFinish();
    }
    static Pixel pixelAt(int x, int y) { return testsupport::readWindowPixel(x, y); }
    static int distance(const Pixel& a, const Pixel& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }

    CQelString folder;
    bool mounted = false;
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CEDesktop> desktop;
    qel_refptr<CEBitmapDesktopPainter> painter;
};

TEST_F(GLStartScreenPictures, CloudsBannerAndTheShownTipsPictureAppearOnScreen)
{
    const std::vector<std::string> names = startScreenPictures();
    qel_refptr<CBitmapReference> banner = load(names[0]);
    ASSERT_GT(banner->getWidth(), 0);
    ASSERT_NE(dynamic_cast<CGLBitmap*>(banner->getBitmap()), nullptr) << "loaded for the OpenGL canvas";
    painter->setBanner(banner.get());
    for (int i = 1; i <= 6; ++i)
        painter->addCloud(load(names[size_t(i)]).get());
    std::vector<qel_refptr<CBitmapReference>> pictures;
    for (int i = 0; i < CGUILayer::kTipCount; ++i) {
        pictures.push_back(load(names[size_t(7 + i)]));
        ASSERT_EQ(pictures.back()->getHeight(), 192) << names[size_t(7 + i)];
        painter->addHelpPage(CQelString(CGUILayer::kTips[i].title), pictures.back().get(),
                             u"manual/startscreen/" + CQelString(CGUILayer::kTips[i].name) + u".html", nullptr);
    }
    // The desktop's clock advances after each paint: the third frame is
    // drawn at 5 s, the first cloud faded in and the first page's fade
    // over, before the next page is due.
    frame(0.05);
    frame(4.95);
    frame(0.05);
    expectNoGLError("painting the start screen");
    const int W = canvas->getWidth();

    // The clouds (left of the banner and the page panel) are not one colour.
    int lo = 255 * 3, hi = 0;
    for (int y = 20; y < 700; y += 20)
        for (int x = 10; x < 100; x += 15) {
            const Pixel p = pixelAt(x, y);
            lo = std::min(lo, p[0] + p[1] + p[2]);
            hi = std::max(hi, p[0] + p[1] + p[2]);
        }
    EXPECT_GT(hi - lo, 30) << "the cloud background is one colour";

    // The banner: 80 % of the width, from y 100; its middle row differs
    // from the clouds just left of it.
    const float scale = W * 0.8f / banner->getWidth();
    const int bannerMid = 100 + int(banner->getHeight() * scale / 2);
    const int bannerLeft = int(W * 0.1f);
    int banded = 0;
    for (int x = W / 2 - 150; x <= W / 2 + 150; x += 10)
        banded += distance(pixelAt(x, bannerMid), pixelAt(bannerLeft - 20, bannerMid)) > 40;
    EXPECT_GT(banded, 20) << "the banner does not stand out from the clouds";

    // The shown page's picture at the page area's corner, 256 x 192.
    const int index = painter->getHelpPageIndex();
    ASSERT_GE(index, 0);
    const testsupport::MagickPicture shown =
        testsupport::readMagickPicture(std::string(ORB_GAME_DIR) + "/" + names[size_t(7 + index)]);
    ASSERT_TRUE(shown.valid());
    // (The page stands where the painter places it: below the banner.)
    const CRect page = painter->getPageRect(canvas.get());
    const int left = int(page.m_min.x), top = int(page.m_min.y);
    int same = 0, all = 0, otherSame = 0;
    const testsupport::MagickPicture other =
        testsupport::readMagickPicture(std::string(ORB_GAME_DIR) + "/" + names[size_t(7 + (index + 1) % 30)]);
    for (int y = 8; y < 184; y += 8)
        for (int x = 8; x < 248; x += 8) {
            const Pixel p = pixelAt(left + x, top + y);
            const Pixel want{shown.at(x, y, 0), shown.at(x, y, 1), shown.at(x, y, 2)};
            const Pixel not_{other.at(x, y, 0), other.at(x, y, 1), other.at(x, y, 2)};
            ++all;
            same += distance(p, want) < 30;
            otherSame += distance(p, not_) < 30;
        }
    EXPECT_GT(same, all * 9 / 10) << "page " << index << " does not show its picture";
    EXPECT_LT(otherSame, same);
}

} // namespace
#endif
