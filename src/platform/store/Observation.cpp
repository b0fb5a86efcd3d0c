#include "platform/store/Observation.h"

#include "platform/store/ObservationRecorder.h"
#include "platform/store/PersistentModel.h"

#include <algorithm>

namespace penwick {

namespace {
thread_local std::vector<ObservationRecorder::Access>* t_recorder = nullptr;
}

void ObservationRecorder::record(const PersistentModel& model, int property) {
    if (t_recorder) {
        t_recorder->push_back({model.weak_from_this(), property});
    }
}

ObservationHandle withObservationTracking(const std::function<void()>& apply,
                                          std::function<void()> onChange) {
    std::vector<ObservationRecorder::Access> accesses;
    auto* previous = t_recorder;
    t_recorder = &accesses;
    try {
        apply();
    } catch (...) {
        t_recorder = previous;
        throw;
    }
    t_recorder = previous;

    struct Tracking {
        std::vector<ObservationHandle> handles;
        std::function<void()> onChange;
    };
    auto tracking = std::make_shared<Tracking>();
    tracking->onChange = std::move(onChange);
    std::weak_ptr<Tracking> weakTracking = tracking;

    std::vector<std::pair<const PersistentModel*, int>> seen;
    for (const auto& access : accesses) {
        auto model = access.model.lock();
        if (!model) {
            continue;
        }
        const std::pair<const PersistentModel*, int> key{model.get(), access.property};
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
            continue;
        }
        seen.push_back(key);
        tracking->handles.push_back(model->observe(access.property, [weakTracking] {
            auto state = weakTracking.lock();
            if (!state || !state->onChange) {
                return;
            }
            auto callback = std::move(state->onChange);
            state->onChange = nullptr;
            state->handles.clear();
            callback();
        }));
    }
    return ObservationHandle([tracking] {
        tracking->onChange = nullptr;
        tracking->handles.clear();
    });
}

} // namespace penwick
