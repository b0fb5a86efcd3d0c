# Helpers that keep every folder's CMakeLists.txt short and uniform.

set(PENWICK_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# Adds every immediate sub-folder of the current directory that has a CMakeLists.txt, in name
# order, so a new subsystem folder needs no edit outside itself.
function(penwick_add_subfolders)
    file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# penwick_library(<name> [SOURCES ...] [DEPS ...] [QT ...])
# A static library of one src/ folder. Sources default to every .cpp/.h in the folder.
#
# Code includes by path from src/ ("foundation/Scheduler.h"), but a library exports only its own
# folder: its include root under the build tree holds one link, <folder path> -> the folder, so
# "platform/text/..." resolves for penwick_platform_text and for what links it, and for nothing
# else. An include of a library that is not on the link line fails to build, which keeps the
# dependencies pointing one way. The generated headers stay visible to every library.
function(penwick_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;QT;RESOURCES" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    add_library(${name} STATIC ${ARG_SOURCES} ${ARG_RESOURCES})
    penwick_export_folder(${name} ${CMAKE_CURRENT_SOURCE_DIR})
    target_include_directories(${name} PUBLIC ${PROJECT_BINARY_DIR}/generated)
    target_compile_options(${name} PRIVATE ${PENWICK_WARNINGS})
    set(qtlibs Qt6::Core)
    foreach(q IN LISTS ARG_QT)
        list(APPEND qtlibs Qt6::${q})
    endforeach()
    target_link_libraries(${name} PUBLIC ${qtlibs} QCoro6::Core ${ARG_DEPS})
endfunction()

# Makes `folder` (under src/) includable by its path from src/ for `target` and its dependents
# only, through a link in the target's own include root.
function(penwick_export_folder target folder)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR}/src ${folder})
    if(path STREQUAL "" OR path MATCHES "^\\.\\.")
        message(FATAL_ERROR "${target}: ${folder} is not a folder under src/")
    endif()
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    set(link ${root}/${path})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    set(current "")
    if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} current)
    endif()
    if(NOT current STREQUAL folder)
        file(REMOVE ${link})
        file(CREATE_LINK ${folder} ${link} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# penwick_program_module(<target> NAME <file> SOURCES ... LINKED <source> FOR <penwick library>
#                        LIBS ... [INCLUDES ...] [MODULE_OBJECTS ...])
# An engine the program opens on first use (ProgramModule): <file>.so beside the program in the
# build tree, in libexec/penwick once installed. It holds only its SOURCES (and MODULE_OBJECTS)
# over Qt and LIBS, nothing else of Penwick's, so that any program can open it; FOR is the
# library whose headers it implements. Tests and benches link the same engine in instead:
# <target>_linked, whose LINKED source hands it over before main(); every test and bench gets it.
function(penwick_program_module target)
    cmake_parse_arguments(ARG "" "NAME;LINKED;FOR" "SOURCES;LIBS;INCLUDES;MODULE_OBJECTS" ${ARGN})
    # The module, and the same sources as a static engine: there the plugin entry points get names
    # of their own (QT_STATICPLUGIN), so that several engines can share one program.
    add_library(${target}_objects OBJECT ${ARG_SOURCES})
    add_library(${target}_engine STATIC ${ARG_SOURCES})
    target_compile_definitions(${target}_engine PRIVATE QT_STATICPLUGIN)
    add_library(${target}_linked OBJECT ${ARG_LINKED})
    target_link_libraries(${target}_linked PUBLIC ${target}_engine)
    foreach(part ${target}_objects ${target}_engine ${target}_linked)
        target_link_libraries(${part} PUBLIC ${ARG_FOR} ${ARG_LIBS})
        target_include_directories(${part} SYSTEM PRIVATE ${ARG_INCLUDES})
        target_compile_options(${part} PRIVATE ${PENWICK_WARNINGS})
        set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endforeach()
    add_library(${target} MODULE $<TARGET_OBJECTS:${target}_objects> ${ARG_MODULE_OBJECTS})
    target_link_libraries(${target} PRIVATE Qt6::Core ${ARG_LIBS})
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
    set_target_properties(${target} PROPERTIES
        PREFIX "" OUTPUT_NAME ${ARG_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/src/app)
    install(TARGETS ${target} LIBRARY DESTINATION libexec/penwick)
    set_property(GLOBAL APPEND PROPERTY PENWICK_PROGRAM_MODULES ${target})
endfunction()

# The engines linked into a test or bench program (see penwick_program_module); the modules are
# built before it, for the tests that open them as the program does.
function(penwick_link_engines target)
    get_property(modules GLOBAL PROPERTY PENWICK_PROGRAM_MODULES)
    foreach(module IN LISTS modules)
        target_link_libraries(${target} PRIVATE ${module}_linked)
        add_dependencies(${target} ${module})
    endforeach()
endfunction()

# The distribution's Chromium deletes objects with a mismatched size and leaks at exit, as does
# the GL driver it loads and unloads; none of it is Penwick's code, whose leaks the headless
# suites check. For sanitizer builds, in every test that opens the web engine.
set(PENWICK_WEB_ENGINE_ASAN_OPTIONS "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0")

# penwick_opens_web_engine(<test>): a test outside the "web" label (a journey, an x11 suite) that
# opens the web engine gets the sanitizer options above; other builds are left as they are.
function(penwick_opens_web_engine test)
    if(PENWICK_SANITIZE)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "${PENWICK_WEB_ENGINE_ASAN_OPTIONS}")
    endif()
endfunction()

# penwick_test(<name> LABEL <unit|x11|wayland|keychain|web> [OWN_WINDOW_MANAGER] [ACCESSIBLE]
#              SOURCES ... DEPS ...)
# One GoogleTest binary; its cases are registered with CTest one by one. An x11 suite runs under
# openbox unless it starts a window manager of its own (OWN_WINDOW_MANAGER). An ACCESSIBLE x11
# suite runs with the desktop's accessibility bus and Qt's bridge to it on, as the program does,
# so that what it tells a screen reader can be checked.
function(penwick_test name)
    cmake_parse_arguments(ARG "OWN_WINDOW_MANAGER;ACCESSIBLE" "LABEL;TIMEOUT"
                          "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PENWICK_WARNINGS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE penwick_test_support ${ARG_DEPS}
                          GTest::gtest GTest::gmock)
    penwick_link_engines(${name})
    penwick_strip_debug(${name})
    if(ARG_LABEL STREQUAL "x11" AND NOT ARG_OWN_WINDOW_MANAGER)
        # Under openbox, as on a desktop (tests/support/SuiteWindowManager.cpp).
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/SuiteWindowManager.cpp)
        target_link_libraries(${name} PRIVATE penwick_platform_windows)
    endif()
    set(launcher "")
    set(extra_env "")
    if(ARG_LABEL STREQUAL "x11" OR ARG_LABEL STREQUAL "web")
        set(launcher xvfb-run -a -s "-screen 0 1920x1080x24 +extension RECORD")
        if(ARG_ACCESSIBLE)
            list(APPEND launcher ${PROJECT_SOURCE_DIR}/scripts/with-keyring.sh)
            set(extra_env "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")
        endif()
    elseif(ARG_LABEL STREQUAL "keychain")
        set(launcher ${PROJECT_SOURCE_DIR}/scripts/with-keyring.sh)
    endif()
    if(ARG_LABEL STREQUAL "web")
        # No GPU under Xvfb. The sandbox is switched off by the test itself, and only when it
        # runs as root (registerWebEditorScheme), as in the app.
        list(APPEND extra_env "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
        if(PENWICK_SANITIZE)
            string(APPEND extra_env ";${PENWICK_WEB_ENGINE_ASAN_OPTIONS}")
        endif()
    endif()
    add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PENWICK_TEST=1;${extra_env}")
    if(ARG_LABEL STREQUAL "wayland")
        # A Wayland suite starts its own desktop (tests/support/WaylandSession.h): the compositor,
        # XWayland and the programs typed into keep about two cores busy.
        set_tests_properties(${name} PROPERTIES PROCESSORS 2)
    endif()
    if(ARG_LABEL STREQUAL "x11" OR ARG_LABEL STREQUAL "web")
        # xvfb-run provides the display; the offscreen default must not win.
        # xvfb-run -a picks a free display by probing, which races when two start together.
        set_tests_properties(${name} PROPERTIES
                             ENVIRONMENT "QT_QPA_PLATFORM=xcb;PENWICK_TEST=1;${extra_env}"
                             RESOURCE_LOCK xvfb)
    endif()
endfunction()

# penwick_bench(<name> SOURCES ... DEPS ...)
function(penwick_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${PENWICK_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    penwick_link_engines(${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
    penwick_strip_debug(${name})
endfunction()

# Each test and benchmark program links nearly the whole product; with its debug information a
# build tree holds gigabytes of copies. Symbols stay, so a backtrace still names the functions;
# the sanitizer builds keep everything for their reports.
function(penwick_strip_debug target)
    if(NOT PENWICK_SANITIZE)
        target_link_options(${target} PRIVATE LINKER:--strip-debug)
    endif()
endfunction()

# penwick_pick_library(<out> <list variable> <name>): the file of lib<name>.so in a package's
# list of libraries (pkg-config's <prefix>_LINK_LIBRARIES).
function(penwick_pick_library out list name)
    foreach(file IN LISTS ${list})
        if(file MATCHES "/lib${name}\\.so")
            set(${out} ${file} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "lib${name} is not among ${list}: ${${list}}")
endfunction()

# penwick_opened_library(<target> NAME <name> FILE <library file> [HEADERS <imported target>...])
# A system library <target> opens on first use (foundation/SystemLibrary.h) instead of linking
# it: every library linked into the program is loaded, and its symbols bound, before main().
# <target> gets the library's headers and PENWICK_SONAME_<name>, the soname of <library file>
# (the ABI it is compiled against); the package that ships it joins Penwick's dependencies.
function(penwick_opened_library target)
    cmake_parse_arguments(ARG "" "NAME;FILE" "HEADERS" ${ARGN})
    get_filename_component(file ${ARG_FILE} REALPATH)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dump
                    COMMAND_ERROR_IS_FATAL ANY)
    if(NOT dump MATCHES "SONAME +([^ \n]+)")
        message(FATAL_ERROR "${ARG_FILE} names no soname")
    endif()
    set(soname ${CMAKE_MATCH_1})
    foreach(headers IN LISTS ARG_HEADERS)
        target_include_directories(${target} SYSTEM PUBLIC
            $<TARGET_PROPERTY:${headers},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PUBLIC
            $<TARGET_PROPERTY:${headers},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions(${target} PRIVATE PENWICK_SONAME_${ARG_NAME}="${soname}")
    set_property(GLOBAL APPEND PROPERTY PENWICK_OPENED_SONAMES ${soname})
    # dpkg-shlibdeps sees only linked libraries; the package of this one is named here.
    execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner ERROR_QUIET
                    RESULT_VARIABLE unowned)
    if(unowned EQUAL 0 AND owner MATCHES "^([^:,]+)")
        set_property(GLOBAL APPEND PROPERTY PENWICK_OPENED_PACKAGES ${CMAKE_MATCH_1})
    endif()
endfunction()
