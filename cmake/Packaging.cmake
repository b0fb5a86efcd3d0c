# The Debian package. `make package` (the `package` target) writes penwick_<version>_<arch>.deb
# into the build tree with CPack; `sudo apt install ./build/release/penwick_*.deb` installs it.
#
# The program needs no files of its own beside it: the web editor's page, the icons, lessons,
# prompts and sounds are Qt resources inside the binary, and the data tables it reads are other
# Debian packages' files under /usr/share (listed in the dependencies below). So the build tree's
# binary and the installed one find everything the same way. The package adds what the desktop
# needs to list, launch and describe it.
#
# Included from the top-level CMakeLists.txt after src/, whose settings (PENWICK_WEBSITE_URL) it
# uses, and before tests/, which checks the package (tests/packaging).

set(PENWICK_APP_ID com.vantu.penwick)
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_generated ${PROJECT_BINARY_DIR}/packaging)

string(REGEX REPLACE "^[a-z]+://([^/:]+).*$" "\\1" _web_host "${PENWICK_WEBSITE_URL}")
set(PENWICK_PACKAGE_MAINTAINER "Penwick <support@${_web_host}>"
    CACHE STRING "The Debian package's Maintainer field")

# The changelog's first entry names the version being packaged and gives the release date the
# AppStream file shows; a version bump without a new entry is caught here.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_packaging}/changelog)
file(STRINGS ${_packaging}/changelog _changelog)
list(GET _changelog 0 _first)
if(NOT _first MATCHES "^penwick \\(([^)]+)\\) ")
    message(FATAL_ERROR "packaging/changelog: the first line is not an entry for penwick")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog: its latest entry is ${CMAKE_MATCH_1}, the project "
                        "is ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION} at the top.")
endif()
foreach(_line IN LISTS _changelog)
    # " -- Name <address>  Sat, 19 Dec 2026 00:00:00 +0000"
    set(_date "[A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    if(_line MATCHES "^ -- .+  ${_date}")
        set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND _months ${CMAKE_MATCH_2} _month)
        math(EXPR _month "${_month} + 1" OUTPUT_FORMAT DECIMAL)
        string(LENGTH "${_month}" _digits)
        if(_digits EQUAL 1)
            set(_month "0${_month}")
        endif()
        set(PENWICK_RELEASE_DATE "${CMAKE_MATCH_3}-${_month}-${CMAKE_MATCH_1}")
        break()
    endif()
endforeach()
if(NOT PENWICK_RELEASE_DATE)
    message(FATAL_ERROR "packaging/changelog: the latest entry has no dated trailer line")
endif()

configure_file(${_packaging}/${PENWICK_APP_ID}.metainfo.xml.in
               ${_generated}/${PENWICK_APP_ID}.metainfo.xml @ONLY)

# The input-method engine's IBus component, installed where the daemon reads components; the
# build tree's names the engine built beside penwick-app, for `make run` and the tests.
# The package installs under /usr (CPACK_PACKAGING_INSTALL_PREFIX below).
set(PENWICK_IBUS_ENGINE /usr/libexec/penwick/penwick-ibus-engine)
configure_file(${_packaging}/${PENWICK_APP_ID}.ibus.xml.in ${_generated}/penwick.xml @ONLY)
set(PENWICK_IBUS_ENGINE ${PROJECT_BINARY_DIR}/src/app/penwick-ibus-engine)
configure_file(${_packaging}/${PENWICK_APP_ID}.ibus.xml.in ${_generated}/build-tree/penwick.xml
               @ONLY)

# The Fcitx5 addon's description, installed where Fcitx5 reads addons; it names the library by
# its path without ".so", as Fcitx5 adds that: the package's beside penwick-app, the build tree's
# for `make run` (scripts/install-input-method.sh) and the tests.
set(PENWICK_FCITX5_LIBRARY /usr/libexec/penwick/penwick-fcitx5)
configure_file(${_packaging}/${PENWICK_APP_ID}.fcitx5.conf.in ${_generated}/penwick.conf @ONLY)
set(PENWICK_FCITX5_LIBRARY ${PROJECT_BINARY_DIR}/src/app/penwick-fcitx5)
configure_file(${_packaging}/${PENWICK_APP_ID}.fcitx5.conf.in
               ${_generated}/build-tree/penwick.conf @ONLY)

# Installed folders as Debian wants them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The icon in the hicolor sizes desktops look for, drawn from the one SVG; menus and docks that
# take no SVG show these.
find_program(PENWICK_RSVG_CONVERT rsvg-convert)
if(NOT PENWICK_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert is missing: install the Debian package librsvg2-bin "
                        "(scripts/install-deps.sh).")
endif()
set(PENWICK_ICON_SIZES 16 24 32 48 64 128 256 512)
set(_icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/penwick.svg)
set(_package_files "")
foreach(size IN LISTS PENWICK_ICON_SIZES)
    set(png ${_generated}/icons/${size}x${size}/${PENWICK_APP_ID}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_generated}/icons/${size}x${size}
        COMMAND ${PENWICK_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${_icon_svg}
        DEPENDS ${_icon_svg}
        VERBATIM)
    list(APPEND _package_files ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual page and changelog, compressed as Debian keeps them (-n: no name or time stamp inside,
# so the package's bytes depend on the sources alone).
foreach(doc penwick.1 changelog)
    add_custom_command(
        OUTPUT ${_generated}/${doc}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${_packaging}/${doc} ${_generated}/${doc}
        COMMAND gzip -9nf ${_generated}/${doc}
        DEPENDS ${_packaging}/${doc}
        VERBATIM)
    list(APPEND _package_files ${_generated}/${doc}.gz)
endforeach()
add_custom_target(penwick_package_files ALL DEPENDS ${_package_files})

install(TARGETS penwick RUNTIME DESTINATION bin)
install(FILES ${_packaging}/${PENWICK_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${_icon_svg} DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${PENWICK_APP_ID}.svg)
install(FILES ${_generated}/${PENWICK_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${_generated}/penwick.xml DESTINATION share/ibus/component)
install(FILES ${_generated}/penwick.conf DESTINATION share/fcitx5/addon)
install(FILES ${_generated}/penwick.1.gz DESTINATION share/man/man1)
install(FILES ${_generated}/changelog.gz ${_packaging}/copyright DESTINATION share/doc/penwick)
# How the installed program reached its user, as analytics and crash reports name it
# (logging/AppVersion.h), beside the program: the same binary run from the build tree says "source".
file(WRITE ${_generated}/distribution-channel "deb\n")
install(FILES ${_generated}/distribution-channel DESTINATION libexec/penwick)

# What Penwick runs or reads at run time that no linked library names, so dpkg-shlibdeps cannot
# find it. The libraries it links are added by dpkg-shlibdeps.
set(PENWICK_RUNTIME_PACKAGES
    # On-device translation: apertium-wblank-mode and the pipeline a pair's mode file starts,
    # and the English-Spanish pair, so translation works without a further install.
    apertium
    apertium-eng-spa
    # Other programs' focus, selection and caret: the accessibility bus.
    at-spi2-core
    # The session bus Penwick, the keyring and the accessibility bus talk over.
    "default-dbus-session-bus | dbus-session-bus"
    # The desktop keychain: qtkeychain loads libsecret at run time and needs a Secret Service.
    libsecret-1-0
    "gnome-keyring | kwalletmanager | keepassxc"
    # Name lists of personal-data detection (editor/features/NameGazetteer.h).
    libtext-names-perl
    libgeonames-common
    iso-codes
    wamerican
    # The web editor page's monospace font, and a font for every other text.
    fonts-dejavu-core
    # Links (sign-in in the browser, the web site) open through xdg-open.
    xdg-utils)
# The system libraries Penwick opens on first use rather than links (penwick_opened_library).
get_property(_opened GLOBAL PROPERTY PENWICK_OPENED_PACKAGES)
list(REMOVE_DUPLICATES _opened)
list(APPEND PENWICK_RUNTIME_PACKAGES ${_opened})
list(JOIN PENWICK_RUNTIME_PACKAGES ", " _depends)

set(CPACK_GENERATOR DEB)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(PENWICK_DEB_NAME penwick_${PROJECT_VERSION}_${_arch}.deb)
# Debian's own name for it: package_version_architecture.deb.
set(CPACK_DEBIAN_FILE_NAME ${PENWICK_DEB_NAME})
set(CPACK_PACKAGE_NAME penwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Penwick)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "writing assistant with templates and snippets for every application")
# The extended description, in lines as the control file shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Penwick keeps a library of rich-text templates in collections and expands"
    "their snippet keywords, with their formatting, in any application: on X11,"
    "and in a Wayland session through its own IBus or Fcitx5 input method."
    ""
    "Beside the template editor it offers a floating helper panel on a global"
    "hotkey, AI writing tools on a model of the user's choice, dictation,"
    "on-device translation with Apertium, and writing styles learnt from the"
    "user's own samples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PENWICK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PENWICK_WEBSITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_depends}")
# Formatted text through Apertium; the engine recommends it too. Penwick does not start it.
# The only Apertium pairs into English Debian has for the scripts the embedder cannot compare
# across (Macedonian, Serbian/Croatian/Bosnian): templates in them get an English vector.
# In a Wayland session snippets and suggestions reach other programs through the desktop's input
# method: Penwick's engine runs inside IBus, or as an addon inside Fcitx5.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "transfuse, apertium-mkd-eng, apertium-hbs-eng, ibus | fcitx5")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Control files as Debian wants them, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

