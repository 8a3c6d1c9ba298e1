# Packages of the built program: the Debian package (cpack -G DEB in a build
# folder) and the Windows installer (target setup, made with Debian's nsis).

if(UNIX AND NOT APPLE)
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME calculator)
    set(CPACK_PACKAGE_VENDOR ${CALC_PUBLISHER})
    set(CPACK_PACKAGE_VERSION ${CALC_RELEASE_VERSION})
    set(CPACK_PACKAGE_CONTACT "Kalkulyator maintainers <kalkulyator@users.noreply.github.com>")
    set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/kalkulyator/calculator)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop calculator with a Russian interface")
    set(CPACK_PACKAGE_DESCRIPTION
        "A calculator for addition, subtraction, multiplication and division in\n"
        "one small window: a display and a sixteen-key keypad. Results are shown\n"
        "to fifteen significant digits in the number format of the locale.")
    string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
    # calculator_1.0.0_amd64.deb: the version as the release names it,
    # without a Debian revision.
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_STRIP_FILES ON)
    # Libraries come from dpkg-shlibdeps. The plugins Qt loads at run time,
    # X11's platform (on a Wayland desktop too, through Xwayland, which GNOME
    # and Plasma bring) and JPEG for the picture, ship in libqt6gui6 with the
    # library the program links: neither qt6-qpa-plugins nor qt6-wayland.
    find_program(CALC_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(CALC_DPKG_SHLIBDEPS)
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    else()
        set(CPACK_DEBIAN_PACKAGE_DEPENDS
            "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libc6, libstdc++6")
    endif()
    # Regular expressions, escaped twice: once here, once in CPackConfig.cmake.
    set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/" "__pycache__")
    include(CPack)
endif()

if(WIN32)
    # The installer (res/windows/setup.nsi), made with makensis.
    find_program(CALC_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH)
    if(CALC_MAKENSIS)
        set(CALC_SETUP ${PROJECT_BINARY_DIR}/calculator-${CALC_RELEASE_VERSION}-x64-setup.exe)
        # Everything but the program to install and the installer to write:
        # the reproducibility test runs it again on copies elsewhere.
        set(CALC_MAKENSIS_COMMAND ${CALC_MAKENSIS} -NOCD -V2 -INPUTCHARSET UTF8
            -DCALC_VERSION=${PROJECT_VERSION}
            -DCALC_PUBLISHER=${CALC_PUBLISHER}
            -DCALC_ICON=${PROJECT_SOURCE_DIR}/res/icon/calculator.ico)
        if(CALC_WERROR)
            list(APPEND CALC_MAKENSIS_COMMAND -WX)
        endif()
        add_custom_command(OUTPUT ${CALC_SETUP}
            COMMAND ${CALC_MAKENSIS_COMMAND}
                -DCALC_EXE=$<TARGET_FILE:calculator> -DCALC_OUTFILE=${CALC_SETUP}
                ${PROJECT_SOURCE_DIR}/res/windows/setup.nsi
            DEPENDS calculator ${PROJECT_SOURCE_DIR}/res/windows/setup.nsi ${PROJECT_SOURCE_DIR}/res/icon/calculator.ico
            COMMENT "Making the installer ${CALC_SETUP}"
            VERBATIM)
        add_custom_target(setup ALL DEPENDS ${CALC_SETUP})
    endif()
endif()
