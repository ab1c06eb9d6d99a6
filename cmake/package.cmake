# What an installation on Linux holds beside the two programs (desktop entry, the file managers'
# right-click entries, icons, AppStream metainfo, man pages, licence and changelog), and the two
# Debian packages that CPack makes of it: unwrap-cli, the command alone, which a server takes
# without Qt, and unwrap, the window program and all that a desktop shows of it. Each install()
# names its part: cli or app.
include(GNUInstallDirs)
option(UNWRAP_PACKAGE "Fail when a tool that makes the installed man pages or icons is missing"
       OFF)
# The project has no home page yet: example.org stands for it wherever one is asked for.
set(UNWRAP_APP_ID org.example.unwrap)
set(UNWRAP_HOME_PAGE https://unwrap.example.org/)
set(UNWRAP_CONTACT "Unwrap developers <unwrap@example.org>")
set(data ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

if(UNWRAP_PACKAGE)
  set(required REQUIRED)
endif()
find_program(UNWRAP_SCDOC scdoc ${required})
find_program(UNWRAP_GZIP gzip REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/icons.cmake)
set(generated)

# A build may do without the man pages and the icon's sizes; an installation may not. Its first
# step says what to install, before anything is copied.
set(missing_tools)
if(NOT UNWRAP_SCDOC)
  list(APPEND missing_tools scdoc)
endif()
if(NOT UNWRAP_RSVG_CONVERT)
  list(APPEND missing_tools librsvg2-bin)
endif()
if(missing_tools)
  list(JOIN missing_tools " " missing_tools)
  install(CODE "message(FATAL_ERROR \"Not installed: this build has no man pages or no icon \
sizes. Install the Debian packages ${missing_tools} (sudo apt install ${missing_tools}), then \
configure and build again (cmake --preset app && cmake --build --preset app).\")")
endif()

# The file manager's "Open with" and drops on the launcher start `unwrap FILE`. The entry claims
# no file type, so that it never becomes the program that opens text files.
install(FILES ui/unwrap.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
# The right-click entries "Unwrap" and "Unwrap, keeping paragraphs" on text files, in the formats
# of Nemo, of Dolphin (KIO service menus), and of Caja and PCManFM-Qt (file-manager actions).
set(shell ${CMAKE_CURRENT_SOURCE_DIR}/packaging/shell)
# They start the window program, not unwrap-cli, so the package unwrap needs no unwrap-cli.
install(FILES ${shell}/nemo/unwrap.nemo_action ${shell}/nemo/unwrap-paragraphs.nemo_action
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions COMPONENT app)
install(FILES ${shell}/kio/unwrap.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
        COMPONENT app)
install(FILES ${shell}/file-manager/unwrap.desktop ${shell}/file-manager/unwrap-paragraphs.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/file-manager/actions COMPONENT app)
install(FILES ui/${UNWRAP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT app)
install(FILES ui/unwrap.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT app)
if(UNWRAP_ICON_PNGS)
  # Every size of the hicolor theme that a launcher or a panel asks for.
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${UNWRAP_ICON_DIR}/unwrap-${size}.png RENAME unwrap.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT app)
  endforeach()
else()
  message(STATUS "rsvg-convert not found (librsvg2-bin): only the 48-pixel icon is made, and "
                 "cmake --install refuses")
  install(FILES ui/unwrap.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
          COMPONENT app)
endif()

if(UNWRAP_SCDOC)
  foreach(page_part unwrap-cli.1:cli unwrap.1:app)
    string(REPLACE ":" ";" page_part ${page_part})
    list(GET page_part 0 page)
    list(GET page_part 1 part)
    set(man ${CMAKE_BINARY_DIR}/man/${page}.gz)
    # gzip -n: no name or time stamp inside, so the same page always packs the same.
    add_custom_command(
      OUTPUT ${man}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "'${UNWRAP_SCDOC}' < '${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.scd' | '${UNWRAP_GZIP}' -9n > '${man}'"
      DEPENDS docs/${page}.scd VERBATIM)
    list(APPEND generated ${man})
    install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${part})
  endforeach()
else()
  message(STATUS "scdoc not found: the man pages are not made, and cmake --install refuses")
endif()

# Each package has its own folder of documentation with the licence and the package's changelog,
# which Debian names changelog.Debian once the version has a package revision.
set(changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND sh -c "'${UNWRAP_GZIP}' -9n < '${data}/changelog' > '${changelog}'"
  DEPENDS packaging/changelog VERBATIM)
list(APPEND generated ${changelog})
foreach(package_part unwrap-cli:cli unwrap:app)
  string(REPLACE ":" ";" package_part ${package_part})
  list(GET package_part 0 package)
  list(GET package_part 1 part)
  install(FILES ${changelog} packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${part})
endforeach()
add_custom_target(unwrap_data ALL DEPENDS ${generated})
add_dependencies(unwrap_data unwrap_icons)

# The Debian packages: `cpack -G DEB` in the build folder makes both.
set(CPACK_PACKAGE_NAME unwrap)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli app)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME unwrap-cli)
set(CPACK_DEBIAN_APP_PACKAGE_NAME unwrap)
set(CPACK_DEBIAN_PACKAGE_SOURCE unwrap)
# The packages' own revision of the release: 1.0.0-1 is the first in which unwrap-cli is a
# package of its own, so that it is newer than the single package 1.0.0 that held both programs.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# On a machine with that single package, unwrap-cli takes over the command's files from it; apt
# upgrades it beside unwrap-cli, or removes it when unwrap-cli alone is asked for (and autoremove
# then its Qt).
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "unwrap (<< 1.0.0-1)")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "unwrap (<< 1.0.0-1)")
# The window program and its entries run without unwrap-cli, but its man page sends batches and
# pipes to it, and an upgrade from the single package keeps the command where apt finds it. It
# starts without xdg-utils and qt6-wayland too, but "Open the output" and "Show it in its
# folder" go through xdg-open, and on Wayland the window and --clipboard need Qt's plugin.
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "unwrap-cli, xdg-utils, qt6-wayland")
set(CPACK_PACKAGE_VENDOR "Unwrap developers")
set(CPACK_PACKAGE_CONTACT ${UNWRAP_CONTACT})
# Empty, so that each package's description below begins with a summary of its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
string(CONCAT about
    "Unwrap turns a hard-wrapped plain-text file into running text: a line break\n"
    "inside a sentence becomes a space, a line break after a sentence keeps its\n"
    "carriage return. The result is written beside the input as _NAME; the input\n"
    "is never changed. It works on bytes, so single-byte encodings and UTF-8 pass\n"
    "through untouched.\n"
    "\n")
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "rejoin the hard-wrapped lines of plain text, on the command line\n" "${about}"
    "This package holds the command unwrap-cli, for terminals, scripts and pipes.\n"
    "It needs no graphical libraries; the window program is in the package\n"
    "unwrap.")
string(CONCAT CPACK_DEBIAN_APP_DESCRIPTION
    "rejoin the hard-wrapped lines of plain text, in a window\n" "${about}"
    "This package holds the window program unwrap (Qt 6), which converts a chosen\n"
    "or dropped file and which the file manager offers for text files. The\n"
    "command unwrap-cli, for terminals, scripts and pipes, is in the package\n"
    "unwrap-cli.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${UNWRAP_HOME_PAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Whatever the builder's umask, the package's folders are 0755.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
