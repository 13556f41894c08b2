// Registering the OpenGL back end's picture maker: start paths may register
// one more than once (the GL test window, then the platform's start-up); the
// controller is made with the latest, and none is kept alive twice over or
// lost. The registration is once per process, so each case runs in a fresh
// child process (a leak there fails it through the leak checker at exit).
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/RefPtr.h"
#include "resource/ResourceController.h"
#include "software/BinCanvas.h"

namespace {

// Ends the child with the number of the first check that failed, 0 when all
// held.
[[noreturn]] void finish(std::initializer_list<bool> checks)
{
    int number = 1;
    for (bool ok : checks) {
        if (!ok)
            std::_Exit(number);
        ++number;
    }
    std::exit(0);
}

// The same creator twice, then another, then one after the controller was
// made.
void registerAgainThenAnother()
{
    qel_refptr<CBinCreator> first(new CBinCreator()), second(new CBinCreator());
    const bool once = registerGLResourceCreator(first.get());
    const int held = first->getRefCount();
    const bool again = registerGLResourceCreator(first.get());
    const int heldAgain = first->getRefCount();
    const bool replaced = registerGLResourceCreator(second.get());
    const int firstAfter = first->getRefCount(), secondAfter = second->getRefCount();
    CResourceController* controller = getGLResourceController();
    const bool late = registerGLResourceCreator(first.get());
    finish({once, held == 2, again, heldAgain == 2, replaced, firstAfter == 1, secondAfter == 2,
            controller->getCreator() == second.get(), getResourceControllerFor(second.get()) == controller, !late,
            first->getRefCount() == 1});
}

// A creator that counts the living ones.
class CountedCreator : public CBinCreator {
public:
    CountedCreator() { ++living; }
    ~CountedCreator() override { --living; }
    static inline int living = 0;
};

// As the test window does: its own reference ends at once, so the
// registration alone holds the creator until the platform's replaces it,
// which frees it.
void registerHeldOnlyThenReplace()
{
    registerGLResourceCreator(qel_refptr<CountedCreator>(new CountedCreator()).get());
    const int registered = CountedCreator::living;
    qel_refptr<CountedCreator> platform(new CountedCreator());
    const bool replaced = registerGLResourceCreator(platform.get());
    const int afterwards = CountedCreator::living;
    finish({registered == 1, replaced, afterwards == 1, getGLResourceController()->getCreator() == platform.get()});
}

TEST(GLCreatorRegistration, ALaterCreatorReplacesTheEarlierAndReleasesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(registerAgainThenAnother(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(registerHeldOnlyThenReplace(), ::testing::ExitedWithCode(0), "");
}

} // namespace
