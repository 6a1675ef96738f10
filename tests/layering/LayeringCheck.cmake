# Fails when the driver or the editor reach the terminal themselves: only
# console/ may include terminal headers, hold escape sequences or call the
# Windows console. The entry
# point, which picks the console, is one exception; the other reads and sets
# the inode flags of saved files (an ioctl on a file, never on a terminal).
#   cmake -DROOT=<source dir> -P LayeringCheck.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(exempt driver/Main.cpp driver/InodeFlags.cpp)
# Headers that belong to the terminal (or another real console) alone.
set(forbidden_include
  "[<\"](termios\\.h|sys/ioctl\\.h|term\\.h|curses\\.h|ncurses[^>\"]*)[>\"]"
  "[<\"]console/(Tty|Terminfo|TerminalConsole|TerminalSetup|Renderer|KeyDecoder|ColourMode|WindowsConsole|WindowsSetup)\\.h[>\"]")
# The Windows console's own calls (windows.h itself also serves for files).
set(console_call_pattern "(Get|Set|Write|Read|Create|Fill|Scroll|Alloc|Free|Attach|Flush)Console[A-Za-z]*[ \t]*\\(")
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
  # One list element per line; a semicolon would split a line and a
  # bracket keep lines together, so they are masked first.
  file(READ ${ROOT}/${source} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include")
      foreach(pattern IN LISTS forbidden_include)
        if(line MATCHES "${pattern}")
          string(APPEND faults "${source}:${number}: terminal header: ${line}\n")
        endif()
      endforeach()
    elseif(line MATCHES "${escape_pattern}")
      string(APPEND faults "${source}:${number}: escape sequence: ${line}\n")
    elseif(line MATCHES "${console_call_pattern}")
      string(APPEND faults "${source}:${number}: console call: ${line}\n")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults)
  message(FATAL_ERROR "Only console/ may reach the terminal:\n${faults}")
endif()
message(STATUS "layering: ${count} driver and editor files, none reaches the terminal")
