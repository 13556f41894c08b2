// A desktop on the recording canvas of the shared test support, with a skin
// folder mounted in the file system for the test's lifetime: by default the
// flat-colour test skin that tools/skingen draws (its layout and colours are
// in SkinLayout.h). The canvas writes with the test font "FixedTest": at the
// form painters' size 8 a line is 8 high and a character 4 wide.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "SkinLayout.h"
#include "canvas/RecordingCanvas.h"
#include "font/FixedTestFont.h"
#include "font/QelFont.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "form/Form.h"
#include "io/FileSystem.h"
#include "painter/StdPainters.h"
#include "text/TextConvert.h"

namespace guitest {

// Mounts a folder (a whole path) as a file-system archive while it lives.
class FolderMount {
public:
    explicit FolderMount(const std::string& folder) : m_path(fromUtf8(folder))
    {
        if (!folder.empty())
            m_mounted = CFileSystem::getInstance()->addArchive(m_path, CQelString(u"filesystem")) != nullptr;
    }
    ~FolderMount()
    {
        if (m_mounted)
            CFileSystem::getInstance()->removeArchive(m_path);
    }
    FolderMount(const FolderMount&) = delete;
    FolderMount& operator=(const FolderMount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    CQelString m_path;
    bool m_mounted = false;
};

inline std::string testSkinFolder()
{
#ifdef ORB_GUI_TEST_SKIN
    return ORB_GUI_TEST_SKIN;
#else
    return std::string();
#endif
}

// The desktop (960 x 720) with the test skin; `records()` is what was drawn.
class SkinnedDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mount.mounted()) << "the test skin of tools/skingen is not in the build";
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
        desktop = new CEDesktop(&canvas);
        skin = desktop->getSkin();
        ASSERT_NE(skin, nullptr);
    }
    void TearDown() override { desktop = nullptr; }

    std::vector<testsupport::Record> records() const { return canvas.journal().outer(); }

    FolderMount mount{testSkinFolder()};
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    CEDesktopSkin* skin = nullptr;
};

// A standard form without caption bar at the desktop's origin, 400 x 300, so
// its client area is its whole rectangle. The suite adds its windows, then
// shows it with showForm.
class BareFormDesktop : public SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
        form->setCaptionBar(false);
        form->setBounds(CIntRect(0, 0, 400, 300));
    }
    // Shows the form and paints once, which lays it out.
    void showForm()
    {
        form->show(false);
        desktop->paint(0.0);
    }

    CEForm* form = nullptr;
};

} // namespace guitest
