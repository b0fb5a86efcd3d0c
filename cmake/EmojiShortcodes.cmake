# The emoji shortcode table ("smile" -> 😄) is built from the shortcode list that Debian ships
# with node-emoji (scripts/deps/settings.txt; Expat licence) instead of being typed in.
#
# Included from a CMakeLists.txt it defines the interface target `penwick_emoji_shortcodes`;
# linking it makes "settings/EmojiShortcodeTable.inc" (under the generated include folder)
# exist before the consumer compiles. Run with `cmake -DINPUT=... -DOUTPUT=... -P` it writes that
# file: one `{"name", "emoji"},` row a line, in the order of the source list, then the rows
# added below.

# Rows the source list lacks or gets wrong, checked against the Unicode emoji names; each value is
# written as C++ universal character names. A name here replaces the list's row in place, or is
# added at the end when the list has none.
set(_penwick_emoji_overrides
    # ROLLING ON THE FLOOR LAUGHING, under its common short name.
    "rofl" "\\U0001F923"
    # MAN IN TUXEDO: PERSON IN TUXEDO + ZWJ + MALE SIGN + VS16. Older lists give the bare
    # PERSON IN TUXEDO, the character's name before Emoji 13.
    "man_in_tuxedo" "\\U0001F935\\u200D\\u2642\\uFE0F")

if(CMAKE_SCRIPT_MODE_FILE)
    set(overrides ${_penwick_emoji_overrides})
    file(READ "${INPUT}" json)
    if(json MATCHES "\\\\")
        message(FATAL_ERROR "${INPUT}: escaped characters are not expected in the shortcode list")
    endif()
    string(REGEX MATCHALL "\"[^\"]+\":\"[^\"]+\"" pairs "${json}")
    set(rows "")
    set(count 0)
    foreach(pair IN LISTS pairs)
        if(NOT pair MATCHES "^\"([a-z0-9_+-]+)\":\"([^\"]+)\"$")
            message(FATAL_ERROR "${INPUT}: unexpected entry ${pair}")
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        string(LENGTH "${name}" length)
        if(length GREATER 64)
            continue()
        endif()
        list(FIND overrides "${name}" at)
        if(NOT at EQUAL -1)
            math(EXPR at "${at} + 1")
            list(GET overrides ${at} value)
            list(REMOVE_AT overrides ${at})
            math(EXPR at "${at} - 1")
            list(REMOVE_AT overrides ${at})
        endif()
        string(APPEND rows "{\"${name}\", \"${value}\"},\n")
        math(EXPR count "${count} + 1")
    endforeach()
    while(overrides)
        list(POP_FRONT overrides name value)
        string(APPEND rows "{\"${name}\", \"${value}\"},\n")
    endwhile()
    if(count LESS 1500)
        message(FATAL_ERROR "${INPUT}: only ${count} shortcodes found")
    endif()
    file(WRITE "${OUTPUT}.tmp"
         "// Generated from ${INPUT} by cmake/EmojiShortcodes.cmake. Do not edit.\n${rows}")
    file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
    file(REMOVE "${OUTPUT}.tmp")
    return()
endif()

if(TARGET penwick_emoji_shortcodes)
    return()
endif()

find_file(PENWICK_EMOJI_JSON emoji.json PATHS /usr/share/nodejs/node-emoji/lib NO_DEFAULT_PATH)
if(NOT PENWICK_EMOJI_JSON)
    message(FATAL_ERROR "The emoji shortcode list is missing: install the Debian package node-emoji "
                        "(scripts/install-deps.sh).")
endif()

set(_penwick_emoji_out ${PROJECT_BINARY_DIR}/generated/settings/EmojiShortcodeTable.inc)
add_custom_command(
    OUTPUT ${_penwick_emoji_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/settings
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PENWICK_EMOJI_JSON} -DOUTPUT=${_penwick_emoji_out}
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${PENWICK_EMOJI_JSON} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Generating the emoji shortcode table"
    VERBATIM)
add_custom_target(penwick_emoji_shortcodes_table DEPENDS ${_penwick_emoji_out})
add_library(penwick_emoji_shortcodes INTERFACE)
add_dependencies(penwick_emoji_shortcodes penwick_emoji_shortcodes_table)
target_include_directories(penwick_emoji_shortcodes INTERFACE ${PROJECT_BINARY_DIR}/generated)
