// A test fixture with a fresh undo document attached to the current undo
// control and a quiet log for each test; after the test every attached
// document is detached and the previous log sink is back. Fixtures that need
// more set-up call UndoDocumentTest::SetUp() first; a test that reads the log
// sets its own sink after that (TearDown still restores the original one).
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "undo/UndoControl.h"

class UndoDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldSink = qelSetLogSink([](std::string_view) {});
        control = CUndoControl::getCurrent();
        document = new CUndoDocument();
        control->attachDocument(document);
    }
    void TearDown() override
    {
        while (control->getAttachDepth() > 0)
            control->detachDocument(nullptr);
        qelSetLogSink(m_oldSink);
    }
    // The number of records in the newest snapshot of the document.
    unsigned newestCount() { return document->getNewestSnapshot()->getCommandCount(); }

    CUndoControl* control = nullptr;
    qel_refptr<CUndoDocument> document;

private:
    QelLogSink m_oldSink;
};
