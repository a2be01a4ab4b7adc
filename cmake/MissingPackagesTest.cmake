# Configures the source tree in a scratch directory with some packages hidden from find_package
# and checks the outcome: either configure succeeds, or it stops with exactly the one line that
# names what is missing, and no other error, warning or report of a failed search.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DHIDE=GTest;benchmark -DOPTIONS=-DX=Y;...
#         -DEXPECT=<the line, or empty for success> [-DGENERATOR=...] [-DCXX_COMPILER=...]
#         -P MissingPackagesTest.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var SOURCE_DIR WORK_DIR HIDE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MissingPackagesTest.cmake needs -D${var}=...")
  endif()
endforeach()

set(args -S ${SOURCE_DIR} -B ${WORK_DIR} --no-warn-unused-cli ${OPTIONS})
foreach(package IN LISTS HIDE)
  list(APPEND args -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
if(GENERATOR)
  list(APPEND args -G ${GENERATOR})
endif()
if(CXX_COMPILER)
  list(APPEND args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} ${args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "configure with ${HIDE} hidden, ${OPTIONS}:\n--- stdout\n${out}\n--- stderr\n${err}")

if(out MATCHES "Could NOT find|Could not find")
  message(FATAL_ERROR "a failed search was reported\n${report}")
endif()
if(NOT EXPECT)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "configure should have succeeded quietly\n${report}")
  endif()
  message(STATUS "configure without ${HIDE}: ok")
  return()
endif()

# CMake puts its own heading above the message; nothing else may be on stderr.
string(REGEX REPLACE "\n[\n]+" "\n" lines "${err}")
string(STRIP "${lines}" lines)
string(REPLACE "\n" ";" lines "${lines}")
set(want "CMake Error at CMakeLists.txt:[0-9]+ \\(message\\):;  ${EXPECT}")
if(rc EQUAL 0 OR NOT lines MATCHES "^${want}$")
  message(FATAL_ERROR "configure should have stopped with\n  ${EXPECT}\n${report}")
endif()
message(STATUS "configure without ${HIDE}: stopped with \"${EXPECT}\"")
