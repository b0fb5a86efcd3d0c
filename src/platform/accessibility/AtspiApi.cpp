#include "platform/accessibility/AtspiApi.h"

namespace penwick {

const AtspiApi* AtspiApi::find() {
    static SystemLibrary atspi(PENWICK_SONAME_ATSPI);
    static SystemLibrary gio(PENWICK_SONAME_GIO);
    static SystemLibrary gobject(PENWICK_SONAME_GOBJECT);
    static AtspiApi api;
    static const bool found =
        PENWICK_FILL_SYSTEM_TABLE(api, atspi, PENWICK_ATSPI_FUNCTIONS) &&
        PENWICK_FILL_SYSTEM_TABLE(api, gio, PENWICK_ATSPI_GIO_FUNCTIONS) &&
        PENWICK_FILL_SYSTEM_TABLE(api, gobject, PENWICK_ATSPI_GOBJECT_FUNCTIONS);
    return found ? &api : nullptr;
}

const AtspiApi& atspi() {
    return requiredSystemTable(AtspiApi::find(), PENWICK_SONAME_ATSPI);
}

} // namespace penwick
