# Warnings are errors in the project's own targets; third-party code
# (GoogleTest, Google Benchmark) builds with its own settings.
function(quarrow_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough -Werror)
endfunction()
