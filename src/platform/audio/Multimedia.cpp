#include "platform/audio/Multimedia.h"

#include "foundation/Scheduler.h"

#include <QThreadPool>

#include <atomic>

namespace penwick::Multimedia {

namespace {

std::atomic_bool& mapped() {
    static std::atomic_bool done{false};
    return done;
}

} // namespace

ProgramModule<MediaModule>& module() {
    static ProgramModule<MediaModule> media(ModuleName);
    return media;
}

void open(Scheduler& main, std::function<void(MediaModule*)> ready) {
    auto finish = [ready = std::move(ready)] { ready(module().get()); };
    if (mapped() || module().isLinked() || main.runsWorkersInline()) {
        main.post(std::move(finish));
        return;
    }
    QThreadPool::globalInstance()->start([&main, finish = std::move(finish)]() mutable {
        module().preload();
        mapped() = true;
        main.post(std::move(finish));
    });
}

} // namespace penwick::Multimedia
