// The link-editing hook of rows bound to a data-flow attribute: a source
// hands each of its six link-editing operations, with itself as the first
// argument, to the installed controller. An editor that wants link editing
// derives a controller and keeps it alive; the most recently made live
// controller is the installed one. With none installed the forwarding
// operations give the defaults of the base class.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class CSource;

class CDAGEditController : public ReferenceQelOB {
public:
    // Installs the new controller in place of the current one.
    CDAGEditController();
    // A controller that goes while installed gives way to the newest of the
    // controllers still alive, or to none.
    ~CDAGEditController() override;
    CDAGEditController(const CDAGEditController&) = delete;
    CDAGEditController& operator=(const CDAGEditController&) = delete;

    CQelString getClassName() override { return u"CDAGEditController"; }

    virtual void onLinkEdit(CSource* /*source*/, int /*arg*/) {}
    virtual void onLinkEdit2(CSource* /*source*/, int /*arg*/) {}
    virtual int getLinkEditCount(CSource* /*source*/) { return 0; }
    virtual CQelString getLinkEditText(CSource* /*source*/, int /*arg*/) { return u"nix"; }
    virtual CQelString getLinkEditText2(CSource* /*source*/, int /*arg*/) { return u"nix"; }
    virtual void onLinkEdit3(CSource* /*source*/, int /*arg*/) {}

    // The installed controller, or null. Not counted.
    static CDAGEditController* getGlobal();

    // What the sources call: the installed controller's hook, or the
    // base class's default when none is installed.
    static void forwardLinkEdit(CSource* source, int arg);
    static void forwardLinkEdit2(CSource* source, int arg);
    static int forwardLinkEditCount(CSource* source);
    static CQelString forwardLinkEditText(CSource* source, int arg);
    static CQelString forwardLinkEditText2(CSource* source, int arg);
    static void forwardLinkEdit3(CSource* source, int arg);
};

// A counted object without data or operations of its own.
class CDAGTarget : public ReferenceQelOB {
public:
    CQelString getClassName() override { return u"CDAGTarget"; }
};
