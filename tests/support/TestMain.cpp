// Test entry point: brings up wxWidgets' base layer (the app object that
// owns the pending-event queue, and the socket layer) before any test runs.
#include "support/SkipPolicy.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        fprintf(stderr, "wxWidgets failed to initialise\n");
        return 1;
    }
    // Tests check results, not log chatter; keep warnings on stderr.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return testsupport::ApplySkipPolicy(RUN_ALL_TESTS());
}
