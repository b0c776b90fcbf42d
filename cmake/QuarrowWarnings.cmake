# Warnings in the project's own targets; third-party code (GoogleTest,
# Google Benchmark) builds with its own settings. They are errors where the
# presets and CI build (QUARROW_WARNINGS_AS_ERRORS=ON), not in a plain
# configure, so that a packager's compiler with new warnings still builds.
option(QUARROW_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" OFF)

function(quarrow_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(QUARROW_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
  if(QUARROW_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
