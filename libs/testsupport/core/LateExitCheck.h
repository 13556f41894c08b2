// A check that runs while the process ends, after the static objects that
// its source file declares below it have ended (static objects end in the
// reverse order of their construction). Declare it before the objects whose
// lifetime it checks, arm it in the child of an EXPECT_EXIT and let the
// child exit: a failed check writes what failed to standard error and ends
// the process with status 3.
//
//   testsupport::LateExitCheck lateCheck;          // before what it checks
//   QEL_REGISTER_CLASS(Probe, probeCode);
//   ...
//   EXPECT_EXIT({ lateCheck.arm([] { return lookUpProbe(); }); std::exit(0); },
//               ::testing::ExitedWithCode(0), "");
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace testsupport {

class LateExitCheck {
public:
    LateExitCheck() = default;
    LateExitCheck(const LateExitCheck&) = delete;
    LateExitCheck& operator=(const LateExitCheck&) = delete;
    ~LateExitCheck()
    {
        if (!m_check)
            return;
        const std::string failure = m_check();
        if (!failure.empty()) {
            std::fprintf(stderr, "late check failed: %s\n", failure.c_str());
            std::_Exit(3);
        }
    }

    // The check answers what failed, or an empty text.
    void arm(std::function<std::string()> check) { m_check = std::move(check); }

private:
    std::function<std::string()> m_check;
};

} // namespace testsupport
