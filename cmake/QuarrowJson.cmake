# nlohmann-json from the system packages, as the target quarrow_json. The
# package's include folder is /usr/include, which a cross compiler must not
# search (glibc's headers would shadow mingw's), so cross builds see only its
# nlohmann folder, through a link in the build tree.
find_package(nlohmann_json 3 REQUIRED)
add_library(quarrow_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  get_target_property(_quarrow_json_includes nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
  foreach(_dir IN LISTS _quarrow_json_includes)
    if(EXISTS "${_dir}/nlohmann/json.hpp")
      set(_quarrow_json_headers "${_dir}/nlohmann")
    endif()
  endforeach()
  if(NOT _quarrow_json_headers)
    message(FATAL_ERROR "nlohmann/json.hpp not found in ${_quarrow_json_includes}")
  endif()
  set(_quarrow_json_root "${CMAKE_BINARY_DIR}/nlohmann-json")
  file(MAKE_DIRECTORY "${_quarrow_json_root}")
  file(CREATE_LINK "${_quarrow_json_headers}" "${_quarrow_json_root}/nlohmann" SYMBOLIC)
  target_include_directories(quarrow_json SYSTEM INTERFACE "${_quarrow_json_root}")
else()
  target_link_libraries(quarrow_json INTERFACE nlohmann_json::nlohmann_json)
endif()
