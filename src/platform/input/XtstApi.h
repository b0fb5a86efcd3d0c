#pragma once

#include "foundation/SystemLibrary.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

namespace penwick {

// libXtst (the RECORD and XTEST extensions' client side), opened on first use: the first window
// needs neither. Xlib itself, which Qt loads, is linked.
#define PENWICK_XTST_FUNCTIONS(F)                                                                  \
    F(XRecordAllocRange)                                                                           \
    F(XRecordCreateContext)                                                                        \
    F(XRecordDisableContext)                                                                       \
    F(XRecordEnableContextAsync)                                                                   \
    F(XRecordFreeContext)                                                                          \
    F(XRecordFreeData)                                                                             \
    F(XRecordProcessReplies)                                                                       \
    F(XRecordQueryVersion)                                                                         \
    F(XTestFakeKeyEvent)                                                                           \
    F(XTestQueryExtension)

struct XtstApi {
    PENWICK_XTST_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)

    // Null when the system lacks libXtst: then keys are neither observed nor posted.
    static const XtstApi* find();
};

// The table, once find() has answered it is there.
const XtstApi& xtst();

} // namespace penwick
