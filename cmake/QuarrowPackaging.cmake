# What `cmake --install` puts where, and the packages CPack makes of it:
# on Windows a flat ZIP (the two programs beside the README and licence, as
# a user unpacks and runs them), elsewhere a .tar.gz in the usual Unix
# layout, with the manual page and shell completions, and on Linux a .deb
# as well. Included once every program target exists.

set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME quarrow)

if(WIN32)
  set(programs quarrow)
  # The dialog, when this build has it.
  if(TARGET Quarrow)
    list(PREPEND programs Quarrow)
  endif()
  install(TARGETS ${programs} RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  include(GNUInstallDirs)
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarrow)
  install(TARGETS quarrow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md DESTINATION ${doc_dir})

  # The manual page and the .deb's changelog, compressed as man and Debian
  # expect them; built with the program, so installing after a build of
  # quarrow alone finds them.
  # The project's one address, the one its commits carry: the .deb's
  # Maintainer, its changelog's signature and the copyright file's
  # Upstream-Contact.
  set(QUARROW_DEB_MAINTAINER "Quarrow maintainers <maintainers@users.noreply.c-seed-40b95eb3.example>"
    CACHE STRING "Maintainer of the .deb")
  # The build's date, or SOURCE_DATE_EPOCH's for a reproducible one.
  string(TIMESTAMP QUARROW_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/docs/changelog @ONLY)
  configure_file(packaging/debian/copyright ${CMAKE_BINARY_DIR}/docs/copyright @ONLY)
  set(man_page ${CMAKE_BINARY_DIR}/docs/quarrow.1.gz)
  set(changelog ${CMAKE_BINARY_DIR}/docs/changelog.gz)
  add_custom_command(
    OUTPUT ${man_page}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/quarrow.1 > ${man_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/quarrow.1
    VERBATIM)
  add_custom_command(
    OUTPUT ${changelog}
    COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/docs/changelog > ${changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/docs/changelog
    VERBATIM)
  add_custom_target(quarrow_docs DEPENDS ${man_page} ${changelog})
  add_dependencies(quarrow quarrow_docs)
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # bash-completion and fish also look below /usr/local/share.
  install(FILES completions/quarrow.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME quarrow)
  install(FILES completions/quarrow.fish
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)

  # zsh's own place for added functions, except in Debian's zsh, whose path
  # for packages is vendor-completions; the licence is Debian's copyright.
  install(FILES completions/_quarrow
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions COMPONENT unix)
  install(FILES LICENSE DESTINATION ${doc_dir} COMPONENT unix)
  install(FILES completions/_quarrow
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/docs/copyright ${changelog} DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# Package names: quarrow-VERSION-win64.zip, -win32.zip (CMake's own names
# for Windows by pointer size), quarrow-VERSION-linux-x86_64.tar.gz and
# quarrow_VERSION_amd64.deb (Debian's name).
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  # The .deb links the system's libstdc++, as Debian's packages do, and takes
  # its dependencies from dpkg-shlibdeps; the .tar.gz, for every distribution,
  # comes from the build with the runtime linked in. Without dpkg-shlibdeps
  # (not a Debian system) a build makes the .tar.gz.
  find_program(QUARROW_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(CMAKE_SYSTEM_NAME STREQUAL Linux AND QUARROW_DPKG_SHLIBDEPS AND NOT QUARROW_STATIC_RUNTIME)
    set(CPACK_GENERATOR DEB)
  else()
    set(CPACK_GENERATOR TGZ)
  endif()
endif()
set(CPACK_PACKAGE_NAME quarrow)
set(CPACK_PACKAGE_VENDOR "The Quarrow authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Puts the DATA and FMV folders of the original game release beside Velmarc")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Released programs carry no symbols; the build tree keeps them.
set(CPACK_STRIP_FILES ON)
# No source package: the repository is the source.
set(CPACK_SOURCE_GENERATOR "")
# The .deb and the .tar.gz differ in a few files (above): the per-generator
# choice of components is in QuarrowCPackOptions.cmake.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/QuarrowCPackOptions.cmake)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARROW_DEB_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# `quarrow install setup_*.exe` reads GOG's offline installer through it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS innoextract)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Velmarc, a patched executable of an old PC adventure game, needs the DATA
and FMV folders of the original release beside it. quarrow imports them
from GAME.GOG, the raw CD image that the GOG client installs, from the same
image as Steam installs it, or from the game disc, and checks a raw image
sector by sector against its own error codes.")
# Folders in the package as Debian has them, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
