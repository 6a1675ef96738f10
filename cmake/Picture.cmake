# tintlab-picture: the third program, which writes the editor's start screen
# as ANSI art, SVG or PNG. It links the OS/2 build of the program's code and
# picks the DOS rules at run time (--dos); the PNG pictures need libpng and a
# code page 437 console font, read where Debian's console-data puts it.
set(TINTLAB_PICTURE_FONT /usr/share/consolefonts/default8x16.psf.gz
  CACHE FILEPATH "The 8x16 PSF console font of the PNG pictures")

set(TINTLAB_PICTURE_SOURCES picture/Picture.cpp picture/AnsiArt.cpp picture/Svg.cpp picture/Font.cpp)
if(WIN32)
  # No libpng for MinGW-w64 on Debian: the Windows program writes ANSI art and SVG.
  list(APPEND TINTLAB_PICTURE_SOURCES picture/NoPng.cpp picture/OutputFileWindows.cpp)
else()
  find_package(PNG REQUIRED)
  find_package(ZLIB REQUIRED)
  list(APPEND TINTLAB_PICTURE_SOURCES picture/Png.cpp picture/OutputFile.cpp)
endif()
add_library(tintlab_picture STATIC ${TINTLAB_PICTURE_SOURCES})
target_link_libraries(tintlab_picture PUBLIC tintlab_os2)
if(NOT WIN32)
  target_link_libraries(tintlab_picture PUBLIC PNG::PNG ZLIB::ZLIB)
endif()
tintlab_warnings(tintlab_picture)

add_executable(tintlab-picture picture/Main.cpp)
target_link_libraries(tintlab-picture PRIVATE tintlab_picture)
target_compile_definitions(tintlab-picture PRIVATE TINTLAB_PICTURE_FONT="${TINTLAB_PICTURE_FONT}")
if(WIN32)
  # wmain: the arguments in UTF-16, as the editors take them.
  target_link_options(tintlab-picture PRIVATE -municode)
endif()
tintlab_warnings(tintlab-picture)
install(TARGETS tintlab-picture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

add_custom_command(OUTPUT ${TINTLAB_MAN_DIR}/tintlab-picture.1.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/tintlab-picture.1 > ${TINTLAB_MAN_DIR}/tintlab-picture.1.gz
  DEPENDS tintlab-picture.1 VERBATIM)
add_custom_target(picture-manual-page ALL DEPENDS ${TINTLAB_MAN_DIR}/tintlab-picture.1.gz)
install(FILES ${TINTLAB_MAN_DIR}/tintlab-picture.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README's pictures in docs/ are drawn by tintlab-picture:
#   cmake --build BUILD --target preview-pictures   draws them again
# and with the tests on, a test fails when docs/ is out of date. Each entry
# is the picture's name and the program's arguments, separated by commas;
# the ANSI art carries a fixed date, so that it is drawn the same each time.
if(TINTLAB_TOOLS AND NOT WIN32)
  set(TINTLAB_SHARED_COLOURS 31,27,26,30,23,29,63,79,30,25,26,27)
  set(TINTLAB_DOC_PICTURES
    "preview-bt260.svg|--os2"
    "preview-xer1.svg|--os2,/XE1"
    "preview-xer5.svg|--os2,/XE5"
    "share-xer5.ans|${TINTLAB_SHARED_COLOURS}"
    "share-xer5.svg|${TINTLAB_SHARED_COLOURS}"
    "share-xer5-dos.png|--dos,${TINTLAB_SHARED_COLOURS}")
  set(TINTLAB_DOC_PICTURES_DRAWN ${PROJECT_BINARY_DIR}/pictures)
  file(MAKE_DIRECTORY ${TINTLAB_DOC_PICTURES_DRAWN})
  set(draw_commands "")
  foreach(entry IN LISTS TINTLAB_DOC_PICTURES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 picture)
    list(GET entry 1 arguments)
    string(REPLACE "," ";" arguments "${arguments}")
    set(draw ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1798200000 $<TARGET_FILE:tintlab-picture>)
    list(APPEND draw_commands COMMAND ${draw} --output ${PROJECT_SOURCE_DIR}/docs/${picture} ${arguments})
    if(TINTLAB_TESTS)
      add_test(NAME preview-pictures.draw.${picture}
        COMMAND ${draw} --output ${TINTLAB_DOC_PICTURES_DRAWN}/${picture} ${arguments})
      set_tests_properties(preview-pictures.draw.${picture} PROPERTIES FIXTURES_SETUP preview-pictures)
      add_test(NAME preview-pictures.current.${picture}
        COMMAND ${CMAKE_COMMAND} -DDRAWN=${TINTLAB_DOC_PICTURES_DRAWN}/${picture}
                -DKEPT=${PROJECT_SOURCE_DIR}/docs/${picture} -P ${PROJECT_SOURCE_DIR}/cmake/ComparePicture.cmake)
      set_tests_properties(preview-pictures.current.${picture} PROPERTIES FIXTURES_REQUIRED preview-pictures)
    endif()
  endforeach()
  add_custom_target(preview-pictures ${draw_commands}
    DEPENDS tintlab-picture
    COMMENT "Drawing the README's pictures into docs/"
    VERBATIM)
endif()
