#include "app/AppServices.h"

#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"

namespace penwick {

AppEnvironment AppEnvironment::process() {
    return {UserDefaults::standard(), SystemClock::instance(), QtScheduler::main(),
            QProcessEnvironment::systemEnvironment()};
}

AppServices::AppServices(const AppEnvironment& environment)
    : telemetry(
          LoggingAssembly::local(environment.mainThread, environment.clock, environment.defaults)),
      settings({environment.defaults, environment.clock, environment.mainThread}),
      translation({environment.defaults, environment.mainThread}),
      ai({environment.defaults, environment.clock, environment.mainThread,
          environment.processEnvironment}) {}

AppServices::~AppServices() = default;

} // namespace penwick
