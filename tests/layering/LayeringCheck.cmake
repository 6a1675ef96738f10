# Fails when the driver or the editor reach the terminal themselves: only
# console/ may include terminal headers or hold escape sequences. The entry
# point, which picks the console, is the one exception.
#   cmake -DROOT=<source dir> -P LayeringCheck.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(exempt driver/Main.cpp)
# Headers that belong to the terminal (or another real console) alone.
set(forbidden_include
  "[<\"](termios\\.h|sys/ioctl\\.h|term\\.h|curses\\.h|ncurses[^>\"]*|windows\\.h)[>\"]"
  "[<\"]console/(Tty|Terminfo|TerminalConsole|TerminalSetup|Renderer|KeyDecoder|ColourMode|Glyphs)\\.h[>\"]")
# An Esc written in any of the forms a C++ literal can hold it.
set(escape_pattern "\\\\(x1[bB]|033|e|u001[bB])")

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/driver/*.cpp ${ROOT}/driver/*.h ${ROOT}/editor/*.cpp ${ROOT}/editor/*.h)
if(NOT sources)
  message(FATAL_ERROR "no driver or editor sources under ${ROOT}")
endif()

set(faults "")
foreach(source IN LISTS sources)
  if(source IN_LIST exempt)
    continue()
  endif()
  # One list element per line; a semicolon would split a line, so it is
  # masked first.
  file(READ ${ROOT}/${source} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REPLACE "<semicolon>" "," line "${line}")
    if(line MATCHES "^[ \t]*#[ \t]*include")
      foreach(pattern IN LISTS forbidden_include)
        if(line MATCHES "${pattern}")
          string(APPEND faults "${source}:${number}: terminal header: ${line}\n")
        endif()
      endforeach()
    elseif(line MATCHES "${escape_pattern}")
      string(APPEND faults "${source}:${number}: escape sequence: ${line}\n")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults)
  message(FATAL_ERROR "Only console/ may reach the terminal:\n${faults}")
endif()
message(STATUS "layering: ${count} driver and editor files, none reaches the terminal")
