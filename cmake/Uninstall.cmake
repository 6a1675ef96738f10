# Removes the files that `cmake --install` put in place, as its manifest
# lists them, and says what it removed.
#   cmake -DMANIFEST=<build dir>/install_manifest.txt -P Uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to remove: ${MANIFEST} does not exist (nothing was installed from this build)")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
  # A dangling symbolic link does not exist to EXISTS, but is removed.
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
