# Tests of the set-up a fresh machine goes through: tools/install-deps on every path (against
# stub commands, installing nothing), and configure on a machine that lacks the test packages.
# Included from the top-level CMakeLists.txt when tests are built.

find_program(U16_BASH bash)
if(U16_BASH)
  add_test(NAME setup.install_deps
      COMMAND ${CMAKE_COMMAND}
          -DSCRIPT=${PROJECT_SOURCE_DIR}/tools/install-deps
          -DBASH=${U16_BASH}
          -DWORK_DIR=${PROJECT_BINARY_DIR}/setup-test/install-deps
          -P ${PROJECT_SOURCE_DIR}/cmake/InstallDepsTest.cmake)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/CaseRow.cmake)
# name | packages hidden | options | the one line configure must stop with (empty: succeeds)
set(U16_SETUP_CASES
  "without_gtest|GTest|-DU16_BUILD_BENCH=OFF|missing libgtest-dev: run tools/install-deps"
  "without_benchmark|benchmark|-DU16_BUILD_TESTS=OFF|missing libbenchmark-dev: run tools/install-deps"
  "without_both|GTest,benchmark||missing libgtest-dev libbenchmark-dev: run tools/install-deps"
  "library_and_example_only|GTest,benchmark|-DU16_BUILD_TESTS=OFF,-DU16_BUILD_BENCH=OFF|")
foreach(case IN LISTS U16_SETUP_CASES)
  u16_case_fields("${case}" name hide options expect)
  string(REPLACE "," ";" hide "${hide}")
  string(REPLACE "," ";" options "${options}")
  add_test(NAME setup.configure.${name}
      COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DWORK_DIR=${PROJECT_BINARY_DIR}/setup-test/${name}
          "-DHIDE=${hide}"
          "-DOPTIONS=-DU16_SANITIZE=OFF;${options}"
          "-DEXPECT=${expect}"
          -DGENERATOR=${CMAKE_GENERATOR}
          -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
          -P ${PROJECT_SOURCE_DIR}/cmake/MissingPackagesTest.cmake)
  set_tests_properties(setup.configure.${name} PROPERTIES TIMEOUT 120)
endforeach()
