# Fails when the picture kept in docs/ is not the one drawn now.
#   cmake -DDRAWN=new.svg -DKEPT=docs/old.svg -P cmake/ComparePicture.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DRAWN} ${KEPT} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${KEPT} is out of date; regenerate it with: cmake --build BUILD --target preview-pictures")
endif()
