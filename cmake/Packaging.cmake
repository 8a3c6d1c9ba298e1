# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Packages of the built program: the Debian package (cpack -G DEB in a build
# folder), and for Windows the installer (target setup, made with Debian's
# nsis) and the notices of what calculator.exe bundles (target notices).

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
    # What Debian's policy asks of every package beside the program: the
    # copyright file (machine-readable), the changelog and a manual page,
    # both compressed without a name or time, so that the bytes depend on
    # the text alone.
    find_program(CALC_GZIP gzip REQUIRED)
    set(calc_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
    set(calc_gzipped)
    # The redirect below needs the folder before the first build writes it.
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
    foreach(source IN ITEMS changelog calculator.1)
        set(gzipped ${PROJECT_BINARY_DIR}/debian/${source}.gz)
        add_custom_command(OUTPUT ${gzipped}
            COMMAND ${CALC_GZIP} -9nc ${PROJECT_SOURCE_DIR}/res/linux/${source} > ${gzipped}
            DEPENDS ${PROJECT_SOURCE_DIR}/res/linux/${source}
            VERBATIM)
        list(APPEND calc_gzipped ${gzipped})
    endforeach()
    add_custom_target(debian_docs ALL DEPENDS ${calc_gzipped})
    install(FILES res/linux/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${calc_doc_dir})
    install(FILES ${PROJECT_BINARY_DIR}/debian/calculator.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    # Regular expressions, escaped twice: once here, once in CPackConfig.cmake.
    set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/" "__pycache__")
    include(CPack)
endif()

if(WIN32)
    # What travels with calculator.exe beside our LICENSE: the notices of
    # the static Qt and what it bundles, made from what scripts/windows.sh
    # kept of Qt's source when it built that Qt (attribution/ in its
    # prefix), and of Qt's translation the program carries.
    get_filename_component(CALC_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
    set(CALC_QT_ATTRIBUTION_DIR ${CALC_QT_PREFIX}/attribution CACHE PATH
        "What scripts/windows.sh keeps of Qt's source for the notices")
    set(CALC_QT_TRANSLATIONS_COPYRIGHT /usr/share/doc/qt6-translations-l10n/copyright CACHE FILEPATH
        "Copyright file of the package that installed qtbase_ru.qm")
    set(CALC_NOTICES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} qt6-translations-l10n
        OUTPUT_VARIABLE translation_version ERROR_QUIET)
    set(CALC_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright CACHE FILEPATH
        "Copyright file of the package that installed mingw-w64's runtime")
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} mingw-w64-x86-64-dev
        OUTPUT_VARIABLE mingw_version ERROR_QUIET)
    set(notices_script ${PROJECT_SOURCE_DIR}/scripts/windows/notices.py)
    if(CALC_PYTHON3 AND EXISTS ${CALC_QT_ATTRIBUTION_DIR}/used-files.txt
       AND EXISTS ${CALC_QT_TRANSLATIONS_COPYRIGHT} AND translation_version
       AND EXISTS ${CALC_MINGW_COPYRIGHT} AND mingw_version)
        add_custom_command(OUTPUT ${CALC_NOTICES}
            COMMAND ${CALC_PYTHON3} ${notices_script} write
                --attribution ${CALC_QT_ATTRIBUTION_DIR}
                --translation-copyright ${CALC_QT_TRANSLATIONS_COPYRIGHT}
                --translation-source "qt6-translations ${translation_version}"
                # QtTest: only the test programs link it.
                --without-targets Test
                # The toolchain's runtime, as far as the link took it in.
                --runtime-map ${CALC_LINK_MAP}
                --runtime-copyright ${CALC_MINGW_COPYRIGHT}
                --runtime-source "mingw-w64 ${mingw_version}"
                --out ${CALC_NOTICES}
            DEPENDS ${notices_script} ${CALC_QT_ATTRIBUTION_DIR}/used-files.txt ${CALC_QT_TRANSLATIONS_COPYRIGHT}
                ${CALC_MINGW_COPYRIGHT} calculator
            COMMENT "Writing THIRD-PARTY-NOTICES.txt"
            VERBATIM)
        add_custom_target(notices ALL DEPENDS ${CALC_NOTICES})
    else()
        message(STATUS "No THIRD-PARTY-NOTICES.txt and no installer: this Qt was not built by "
            "scripts/windows.sh (no ${CALC_QT_ATTRIBUTION_DIR}/used-files.txt), or "
            "${CALC_QT_TRANSLATIONS_COPYRIGHT} or ${CALC_MINGW_COPYRIGHT} is missing")
        set(CALC_NOTICES "")
    endif()

    # The installer (res/windows/setup.nsi), made with makensis.
    find_program(CALC_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH)
    if(CALC_MAKENSIS AND CALC_NOTICES)
        set(CALC_SETUP ${PROJECT_BINARY_DIR}/calculator-${CALC_RELEASE_VERSION}-x64-setup.exe)
        # The licence page: a Russian introduction and LICENSE.
        set(CALC_LICENCE_PAGE ${PROJECT_BINARY_DIR}/licence-page.txt)
        add_custom_command(OUTPUT ${CALC_LICENCE_PAGE}
            COMMAND ${CALC_PYTHON3} ${notices_script} licence-page
                --licence ${PROJECT_SOURCE_DIR}/LICENSE --out ${CALC_LICENCE_PAGE}
            DEPENDS ${notices_script} ${PROJECT_SOURCE_DIR}/LICENSE
            VERBATIM)
        # The program's name and id. makensis refuses a command line that is
        # not ASCII in a C locale, so they reach it in a file it includes.
        set(CALC_NSIS_NAMES ${PROJECT_BINARY_DIR}/names.nsh)
        file(CONFIGURE OUTPUT ${CALC_NSIS_NAMES} CONTENT
            "!define CALC_PRODUCT_NAME \"@CALC_PRODUCT_NAME@\"\n!define CALC_APP_ID \"@CALC_APP_ID@\"\n" @ONLY)
        # Everything but the program to install and the installer to write:
        # the reproducibility test runs it again on copies elsewhere.
        set(CALC_MAKENSIS_COMMAND ${CALC_MAKENSIS} -NOCD -V2 -INPUTCHARSET UTF8
            -DCALC_VERSION=${PROJECT_VERSION}
            -DCALC_NAMES=${CALC_NSIS_NAMES}
            -DCALC_PUBLISHER=${CALC_PUBLISHER}
            -DCALC_ICON=${PROJECT_SOURCE_DIR}/res/icon/calculator.ico
            -DCALC_LICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DCALC_NOTICES=${CALC_NOTICES}
            -DCALC_LICENCE_PAGE=${CALC_LICENCE_PAGE})
        if(CALC_WERROR)
            list(APPEND CALC_MAKENSIS_COMMAND -WX)
        endif()
        add_custom_command(OUTPUT ${CALC_SETUP}
            COMMAND ${CALC_MAKENSIS_COMMAND}
                -DCALC_EXE=$<TARGET_FILE:calculator> -DCALC_OUTFILE=${CALC_SETUP}
                ${PROJECT_SOURCE_DIR}/res/windows/setup.nsi
            DEPENDS calculator ${PROJECT_SOURCE_DIR}/res/windows/setup.nsi ${PROJECT_SOURCE_DIR}/res/icon/calculator.ico
                ${PROJECT_SOURCE_DIR}/LICENSE ${CALC_NOTICES} ${CALC_LICENCE_PAGE} ${CALC_NSIS_NAMES}
            COMMENT "Making the installer ${CALC_SETUP}"
            VERBATIM)
        add_custom_target(setup ALL DEPENDS ${CALC_SETUP})
    endif()
endif()
