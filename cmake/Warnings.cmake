# Warning flags for every target of the project, defined once.

function(tintlab_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(TINTLAB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
