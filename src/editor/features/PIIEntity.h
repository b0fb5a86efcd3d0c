#pragma once

#include "editor/features/PIICategory.h"
#include "platform/text/TextRange.h"

#include <QString>

namespace penwick {

// One finding of personal data.
struct PIIEntity {
    // In UTF-16 units of the scanned text.
    TextRange range;
    PIICategory category = PIICategory::personName;
    // The matched text exactly as it stands, spaces included.
    QString text;

    friend bool operator==(const PIIEntity&, const PIIEntity&) = default;
};

} // namespace penwick
