#include "platform/accessibility/AtspiApi.h"

namespace penwick {

const AtspiApi* AtspiApi::find() {
    static const AtspiApi* const table = [] {
        static AtspiApi api;
        static SystemLibrary atspi(PENWICK_SONAME_ATSPI);
        static SystemLibrary gio(PENWICK_SONAME_GIO);
        static SystemLibrary gobject(PENWICK_SONAME_GOBJECT);
        {
            SystemLibrary& lib = atspi;
            PENWICK_ATSPI_FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)
        }
        {
            SystemLibrary& lib = gio;
            PENWICK_ATSPI_GIO_FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)
        }
        {
            SystemLibrary& lib = gobject;
            PENWICK_ATSPI_GOBJECT_FUNCTIONS(PENWICK_FIND_SYSTEM_FUNCTION)
        }
        return atspi.complete() && gio.complete() && gobject.complete() ? &api : nullptr;
    }();
    return table;
}

const AtspiApi& atspi() {
    return requiredSystemTable(AtspiApi::find(), PENWICK_SONAME_ATSPI);
}

} // namespace penwick
