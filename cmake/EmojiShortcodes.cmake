# The emoji shortcode table ("smile" -> 😄) is built from the shortcode list that Debian ships
# with node-emoji (scripts/deps/infrastructure.txt; Expat licence) instead of being typed in.
#
# Included from a CMakeLists.txt it defines the interface target `penwick_emoji_shortcodes`;
# linking it makes "infrastructure/EmojiShortcodeTable.inc" (under the generated include folder)
# exist before the consumer compiles. Run with `cmake -DINPUT=... -DOUTPUT=... -P` it writes that
# file: one `{"name", "emoji"},` row a line, in the order of the source list.

if(CMAKE_SCRIPT_MODE_FILE)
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
        string(LENGTH "${CMAKE_MATCH_1}" length)
        if(length GREATER 64)
            continue()
        endif()
        string(APPEND rows "{\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},\n")
        math(EXPR count "${count} + 1")
    endforeach()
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

set(_penwick_emoji_out ${PROJECT_BINARY_DIR}/generated/infrastructure/EmojiShortcodeTable.inc)
add_custom_command(
    OUTPUT ${_penwick_emoji_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/infrastructure
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PENWICK_EMOJI_JSON} -DOUTPUT=${_penwick_emoji_out}
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${PENWICK_EMOJI_JSON} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Generating the emoji shortcode table"
    VERBATIM)
add_custom_target(penwick_emoji_shortcodes_table DEPENDS ${_penwick_emoji_out})
add_library(penwick_emoji_shortcodes INTERFACE)
add_dependencies(penwick_emoji_shortcodes penwick_emoji_shortcodes_table)
target_include_directories(penwick_emoji_shortcodes INTERFACE ${PROJECT_BINARY_DIR}/generated)
