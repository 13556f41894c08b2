// What the static initialisers leave for main: the named creators, the class
// descriptions made at start-up and the process-wide queues, checked in a
// fresh process in which nothing but static initialisation has run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "application/Application.h"
#include "core/QelOB.h"
#include "io/FileSystem.h"
#include "io/PackageArchive.h"
#include "platform/sdl/SDLPlatform.h"
#include "shader/CubeMapElement.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "viewer/ClassDescription.h"

namespace {

// Each fault on a line of its own; empty when the start state is right.
std::string startStateFaults()
{
    std::string faults;
    auto fault = [&faults](const std::string& what) { faults += what + "\n"; };

    // The platform creator, whether or not an application was made.
    std::unique_ptr<CQelOB> computer(getObjectFactory()->create(CQelString(u"SDL")));
    if (!dynamic_cast<CSDLComputer*>(computer.get()))
        fault("the global factory makes no CSDLComputer for \"SDL\"");

    // The first mount finds both archive creators.
    CFileSystem* files = CFileSystem::getInstance();
    if (files->getArchiveCount() != 0)
        fault("archives are mounted before main");
    testsupport::TempFolder folder;
    if (!files->addArchive(folder.wide(""), CQelString(u"filesystem")))
        fault("the first mount of a folder as \"filesystem\" fails");
    files->removeArchive(folder.wide(""));
    std::unique_ptr<CQelOB> package(files->getFactory()->create(CQelString(u"pak")));
    if (!dynamic_cast<CQelArchiv*>(package.get()))
        fault("\"pak\" makes no package archive");

    // The sixteen descriptions, found without asking their classes.
    for (const char16_t* name :
         {u"CIntGenerator", u"CBoolGenerator", u"CFloatGenerator", u"CVector2Generator", u"CVector3Generator",
          u"CVector4Generator", u"CAnimationSource_float", u"CAnimationSource_bool", u"CAnimationSource_int",
          u"CAnimationSource_CVector2", u"CAnimationSource_CVector3", u"CAnimationSource_CVector4",
          u"CParticleDescription", u"CSubEmitter", u"CEmitter", u"CAnimationSource"}) {
        if (!ClassDescriptionRegistry::getInstance()->findClass(CQelString(name)))
            fault("no class description " + toUtf8(CQelString(name)));
    }
    // An animation source's description has its generator's as parent.
    ClassDescription* source = ClassDescriptionRegistry::getInstance()->findClass(CQelString(u"CAnimationSource_int"));
    if (source && source->getParent() != ClassDescriptionRegistry::getInstance()->findClass(CQelString(u"CIntGenerator")))
        fault("CAnimationSource_int's description is no child of CIntGenerator's");

    if (pendingDeferredReleases() != 0)
        fault("releases are queued before main");
    if (cubeMapElementCount() != 0)
        fault("cube-map elements exist before main");
    return faults;
}

TEST(StartupState, TheStaticInitialisersLeaveCreatorsDescriptionsAndEmptyQueues)
{
    // "threadsafe" runs the child as a new start of this program, so it sees
    // the state the static initialisers left.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string faults = startStateFaults();
            std::fputs(faults.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(faults.empty() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
