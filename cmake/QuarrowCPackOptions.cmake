# Read by CPack once per generator: the .deb takes Debian's copyright file
# and zsh folder, the .tar.gz the licence and zsh's own folder. One package
# each, so the components are chosen through the install projects.
list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 _quarrow_build)
list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 _quarrow_project)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(_quarrow_components quarrow debian)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(_quarrow_components quarrow unix)
else()
  set(_quarrow_components ALL)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(_component IN LISTS _quarrow_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${_quarrow_build}" "${_quarrow_project}" "${_component}" "/")
endforeach()
