#pragma once

#include <memory>

namespace penwick {

class PersistentModel;

// Collects the properties read while an observation is being tracked (internal to the store).
struct ObservationRecorder {
    struct Access {
        std::weak_ptr<const PersistentModel> model;
        int property;
    };
    static void record(const PersistentModel& model, int property);
};

} // namespace penwick
