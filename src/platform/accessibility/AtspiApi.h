#pragma once

// libatspi and GLib first: GLib's headers use names that Qt defines as macros (signals).
#include <atspi/atspi.h>
#include <gio/gio.h>

#include "foundation/SystemLibrary.h"

// libatspi calls this for each D-Bus connection it sets up; the reader defines it to keep them on
// its own thread (AtspiReader.cpp), and its table holds the library's own.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection,
                                                        GMainContext* context);

namespace penwick {

// What the reader calls of libatspi, GIO and GObject, from the system's libraries opened on
// first use.
#define PENWICK_ATSPI_FUNCTIONS(F)                                                                 \
    F(atspi_accessible_clear_cache)                                                                \
    F(atspi_accessible_get_child_at_index)                                                         \
    F(atspi_accessible_get_child_count)                                                            \
    F(atspi_accessible_get_collection_iface)                                                       \
    F(atspi_accessible_get_component_iface)                                                        \
    F(atspi_accessible_get_document_iface)                                                         \
    F(atspi_accessible_get_name)                                                                   \
    F(atspi_accessible_get_process_id)                                                             \
    F(atspi_accessible_get_role)                                                                   \
    F(atspi_accessible_get_role_name)                                                              \
    F(atspi_accessible_get_state_set)                                                              \
    F(atspi_accessible_get_text_iface)                                                             \
    F(atspi_collection_get_matches)                                                                \
    F(atspi_component_get_extents)                                                                 \
    F(atspi_dbus_connection_setup_with_g_main)                                                     \
    F(atspi_document_get_document_attribute_value)                                                 \
    F(atspi_exit)                                                                                  \
    F(atspi_get_a11y_bus)                                                                          \
    F(atspi_get_desktop)                                                                           \
    F(atspi_init)                                                                                  \
    F(atspi_is_initialized)                                                                        \
    F(atspi_match_rule_new)                                                                        \
    F(atspi_set_main_context)                                                                      \
    F(atspi_set_timeout)                                                                           \
    F(atspi_state_set_add)                                                                         \
    F(atspi_state_set_contains)                                                                    \
    F(atspi_state_set_new)                                                                         \
    F(atspi_text_get_caret_offset)                                                                 \
    F(atspi_text_get_character_extents)                                                            \
    F(atspi_text_get_n_selections)                                                                 \
    F(atspi_text_get_range_extents)                                                                \
    F(atspi_text_get_selection)                                                                    \
    F(atspi_text_get_text)
#define PENWICK_ATSPI_GIO_FUNCTIONS(F)                                                             \
    F(g_bus_get_sync)                                                                              \
    F(g_dbus_connection_call_sync)
#define PENWICK_ATSPI_GOBJECT_FUNCTIONS(F)                                                         \
    F(g_object_ref)                                                                                \
    F(g_object_unref)

struct AtspiApi {
    PENWICK_ATSPI_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
    PENWICK_ATSPI_GIO_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
    PENWICK_ATSPI_GOBJECT_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)

    // Null when the system lacks one of the libraries: then other applications cannot be read.
    static const AtspiApi* find();
};

// The table, once find() has answered it is there.
const AtspiApi& atspi();

} // namespace penwick
