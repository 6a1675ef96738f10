# The layering rules of the program's folders, checked on the includes and
# the text of every file under ROOT:
#   - the layers stand on each other in this order, and a file includes
#     nothing of a layer above its own, nor of one beside it: base/; console/
#     and colours/ side by side; editor/; app/; picture/ and apply/ side by
#     side;
#   - a system's console (console/ansi/, unix/, windows/, dos/, web/) is included
#     by console/SystemConsole.h alone, and by no other system's folder but
#     the Unix terminal, which builds on the terminal protocol of
#     console/ansi/;
#   - outside console/ (base/ too), nothing reaches a terminal: no terminal header, no
#     escape sequence, no call of the Windows console. Exempt: the inode
#     flags of saved files (an ioctl on a file, never on a terminal), and
#     the ANSI art that tintlab-picture writes.
# The second test runs it on files that break each rule once.
#   cmake -DROOT=<source dir> -P LayeringCheck.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()

set(layers base console colours editor app picture apply)
# The floor of each layer: those on one floor stand side by side.
set(floors 0 1 1 2 3 4 4)
set(systems ansi unix windows dos web)
set(exempt_terminal colours/save/InodeFlags.cpp picture/AnsiArt.cpp)
set(terminal_header "[<\"](termios\\.h|sys/ioctl\\.h|term\\.h|curses\\.h|ncurses[^>\"]*)[>\"]")
# The Windows console's own calls (windows.h itself also serves for files).
set(console_call "(Get|Set|Write|Read|Create|Fill|Scroll|Alloc|Free|Attach|Flush)Console[A-Za-z]*[ \t]*\\(")
# An Esc written in any of the forms a C++ literal can hold it.
set(escape "\\\\(x1[bB]|033|e|u001[bB])")

set(globs "")
foreach(layer IN LISTS layers)
  list(APPEND globs ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.h)
endforeach()
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${globs})
if(NOT sources)
  message(FATAL_ERROR "no sources under ${ROOT}")
endif()
list(SORT sources)

# The layer of a path (its first folder) as an index into layers, with its
# floor; the system folder of a console file, or "".
function(place_of path layer_var floor_var system_var)
  string(REGEX MATCH "^[a-z]+" top "${path}")
  list(FIND layers "${top}" index)
  set(floor -1)
  if(index GREATER_EQUAL 0)
    list(GET floors ${index} floor)
  endif()
  set(system "")
  if(path MATCHES "^console/([a-z]+)/")
    if(CMAKE_MATCH_1 IN_LIST systems)
      set(system ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${layer_var} ${index} PARENT_SCOPE)
  set(${floor_var} ${floor} PARENT_SCOPE)
  set(${system_var} "${system}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(source IN LISTS sources)
  place_of(${source} own_layer own_floor own_system)
  set(outside_console TRUE)
  if(own_layer EQUAL 1)
    set(outside_console FALSE)
  endif()
  set(check_terminal ${outside_console})
  if(source IN_LIST exempt_terminal)
    set(check_terminal FALSE)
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
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included ${CMAKE_MATCH_1})
      place_of(${included} their_layer their_floor their_system)
      if(their_floor GREATER own_floor)
        string(APPEND faults "${source}:${number}: a layer above: ${line}\n")
      elseif(their_floor EQUAL own_floor AND NOT their_layer EQUAL own_layer)
        string(APPEND faults "${source}:${number}: a layer beside: ${line}\n")
      elseif(their_system AND NOT their_system STREQUAL own_system)
        if(NOT (source STREQUAL "console/SystemConsole.h"
                OR (own_system STREQUAL "unix" AND their_system STREQUAL "ansi")))
          string(APPEND faults "${source}:${number}: another system's console: ${line}\n")
        endif()
      endif()
    endif()
    if(NOT check_terminal)
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include")
      if(line MATCHES "${terminal_header}")
        string(APPEND faults "${source}:${number}: terminal header: ${line}\n")
      endif()
    elseif(line MATCHES "${escape}")
      string(APPEND faults "${source}:${number}: escape sequence: ${line}\n")
    elseif(line MATCHES "${console_call}")
      string(APPEND faults "${source}:${number}: console call: ${line}\n")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults)
  # Each fault a line as it stands (an error message would be wrapped).
  string(REGEX MATCHALL "\n" breaks "${faults}")
  list(LENGTH breaks fault_count)
  message(NOTICE "${faults}")
  message(FATAL_ERROR "The layering rules are broken: ${fault_count} faults in ${count} files")
endif()
message(STATUS "layering: ${count} files keep every rule")
