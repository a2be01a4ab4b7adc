# Runs tools/install-deps against stub commands, so that every path through it runs here without
# installing anything: the PATH it sees holds only the stubs, which report which commands and
# packages exist, who the user is, and record what apt-get and sudo were asked to do.
#
#   cmake -DSCRIPT=.../tools/install-deps -DBASH=... -DWORK_DIR=... -P InstallDepsTest.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var SCRIPT BASH WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "InstallDepsTest.cmake needs -D${var}=...")
  endif()
endforeach()
find_program(ENV_PROGRAM env REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/CaseRow.cmake)

set(all_commands cmake make g++ python3 objdump readelf nm pkg-config)
set(all_packages libgtest-dev libbenchmark-dev)

# What the stub apt-get records: its arguments and the front end it was given.
set(update "apt-get update -q noninteractive\n")
set(install "apt-get install -y -q --no-install-recommends")
set(cannot "install-deps: cannot install")

# name | commands and packages missing | uid | stubs present (apt-get, sudo, failing-apt-get)
#      | exit code | standard output | standard error | what apt-get and sudo recorded
set(cases
  "nothing_missing|-|0|apt-get|0|||"
  "nothing_missing_unprivileged|-|1000|apt-get|0|||"
  "package_missing|libgtest-dev|0|apt-get|0|install-deps: installing libgtest-dev\n||\
${update}${install} libgtest-dev noninteractive\n"
  "each_package_once|objdump,nm,libbenchmark-dev,pkg-config|0|apt-get|0|\
install-deps: installing binutils pkg-config libbenchmark-dev\n||\
${update}${install} binutils pkg-config libbenchmark-dev noninteractive\n"
  "unprivileged_with_sudo|make|1000|apt-get,sudo|0|install-deps: installing make (with sudo)\n||\
sudo\n${update}sudo\n${install} make noninteractive\n"
  "unprivileged_without_sudo|libgtest-dev,libbenchmark-dev|1000|apt-get|1||\
${cannot} libgtest-dev libbenchmark-dev: not root and sudo not found, run this script as root\n|"
  "no_apt_get|g++|0|-|1||\
${cannot} g++: apt-get not found, install them with this system's package manager\n|"
  "apt_get_fails|libbenchmark-dev|0|failing-apt-get|100|\
install-deps: installing libbenchmark-dev\n||\
${update}${install} libbenchmark-dev noninteractive\n")

function(write_stub dir name body)
  file(WRITE ${dir}/${name} "#!/bin/sh\n${body}")
  file(CHMOD ${dir}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(failures)
foreach(case IN LISTS cases)
  u16_case_fields("${case}" name absent uid stubs want_rc want_out want_err want_record)
  string(REPLACE "," ";" absent "${absent}")
  string(REPLACE "," ";" stubs "${stubs}")

  set(bin ${WORK_DIR}/${name}/bin)
  set(record ${WORK_DIR}/${name}/record)
  file(MAKE_DIRECTORY ${bin})
  file(WRITE ${record} "")
  foreach(command IN LISTS all_commands)
    if(NOT command IN_LIST absent)
      write_stub(${bin} ${command} "exit 0\n")
    endif()
  endforeach()
  set(absent_packages)
  foreach(package IN LISTS all_packages)
    if(package IN_LIST absent)
      string(APPEND absent_packages
          "${package}) echo \"dpkg-query: no packages found matching $last\" >&2; exit 1 ;;\n")
    endif()
  endforeach()
  write_stub(${bin} dpkg-query
      "for p; do last=$p; done\ncase $last in\n${absent_packages}esac\nprintf installed\n")
  write_stub(${bin} id "echo ${uid}\n")
  file(CREATE_LINK ${ENV_PROGRAM} ${bin}/env SYMBOLIC)
  set(apt_rc 0)
  if("failing-apt-get" IN_LIST stubs)
    list(APPEND stubs apt-get)
    set(apt_rc 100)
  endif()
  if("apt-get" IN_LIST stubs)
    # A failing apt-get fails at the install, as when a package cannot be had.
    write_stub(${bin} apt-get
        "echo \"apt-get $* $DEBIAN_FRONTEND\" >> ${record}\n\
[ \"$1\" = install ] && exit ${apt_rc}\nexit 0\n")
  endif()
  if("sudo" IN_LIST stubs)
    write_stub(${bin} sudo "echo sudo >> ${record}\nexec \"$@\"\n")
  endif()

  execute_process(
      COMMAND ${ENV_PROGRAM} -i PATH=${bin} ${BASH} ${SCRIPT}
      RESULT_VARIABLE got_rc OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  file(READ ${record} got_record)
  foreach(what rc out err record)
    if(NOT "${got_${what}}" STREQUAL "${want_${what}}")
      string(APPEND failures
          "${name}: ${what} is\n[${got_${what}}]\nexpected\n[${want_${what}}]\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH cases n)
message(STATUS "tools/install-deps: all ${n} cases behave")
