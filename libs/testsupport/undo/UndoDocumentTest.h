// A test fixture with a fresh undo document attached to the current undo
// control and a quiet log for each test; after the test every attached
// document is detached and the previous log sink is back. Fixtures that need
// more set-up call UndoDocumentTest::SetUp() first; a fixture or test that
// reads the log holds a testsupport::LogCapture of its own.
#pragma once

#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "undo/UndoControl.h"

namespace testsupport {

class UndoDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        control = CUndoControl::getCurrent();
        document = new CUndoDocument();
        control->attachDocument(document);
    }
    void TearDown() override
    {
        while (control->getAttachDepth() > 0)
            control->detachDocument(nullptr);
    }
    // The number of records in the newest snapshot of the document.
    unsigned newestCount() { return document->getNewestSnapshot()->getCommandCount(); }

private:
    QuietLog m_quiet; // first made, last gone

protected:
    CUndoControl* control = nullptr;
    qel_refptr<CUndoDocument> document;
};

} // namespace testsupport
