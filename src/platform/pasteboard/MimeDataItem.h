#pragma once

#include "platform/pasteboard/PasteboardItem.h"

class QMimeData;

namespace penwick {

// Other programs' clipboard content as Qt reads it: every flavour that is content (not one Qt
// made up from others), up to `maxBytes` in all; flavours past it are left out, so saving a huge
// image cannot exhaust memory.
PasteboardItem itemFromMimeData(const QMimeData& data, qsizetype maxBytes);
QStringList contentTypesOf(const QMimeData& data);

} // namespace penwick
