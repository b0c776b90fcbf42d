# What `cmake --install` puts where, and the packages CPack makes of it:
# on Windows a flat ZIP (the two programs beside the README and licence, as
# a user unpacks and runs them), elsewhere a .tar.gz in the usual Unix
# layout. Included once every program target exists.

if(WIN32)
  set(QUARROW_INSTALL_BIN .)
  set(QUARROW_INSTALL_DOC .)
  set(programs quarrow)
  # The dialog, when this build has it.
  if(TARGET Quarrow)
    list(PREPEND programs Quarrow)
  endif()
else()
  include(GNUInstallDirs)
  set(QUARROW_INSTALL_BIN ${CMAKE_INSTALL_BINDIR})
  set(QUARROW_INSTALL_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarrow)
  set(programs quarrow)
endif()

install(TARGETS ${programs} RUNTIME DESTINATION ${QUARROW_INSTALL_BIN})
install(FILES README.md LICENSE DESTINATION ${QUARROW_INSTALL_DOC})

# Package names: quarrow-VERSION-win64.zip, -win32.zip (CMake's own names
# for Windows by pointer size), quarrow-VERSION-linux-x86_64.tar.gz.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  set(CPACK_GENERATOR TGZ)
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
include(CPack)
