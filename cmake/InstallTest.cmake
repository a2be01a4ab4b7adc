# Installs the built library into a scratch prefix and builds and runs tools/consumer against
# it twice: once through find_package(unorm16_rgbx CONFIG) and once through pkg-config.
#
#   cmake -DBUILD_DIR=... -DCONSUMER_DIR=... -DWORK_DIR=... [-DCONFIG=...] [-DGENERATOR=...]
#         [-DCXX_COMPILER=...] [-DPKG_CONFIG=...] [-DSANITIZE=ON] -P InstallTest.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var BUILD_DIR CONSUMER_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "InstallTest.cmake needs -D${var}=...")
  endif()
endforeach()

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ok")
  set(STEP_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run_step("install into ${prefix}"
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

# What must have been installed.
file(GLOB_RECURSE installed_libs LIST_DIRECTORIES false "${prefix}/*/libunorm16_rgbx.so*")
file(GLOB_RECURSE installed_config "${prefix}/*/unorm16_rgbxConfig.cmake")
file(GLOB_RECURSE installed_version "${prefix}/*/unorm16_rgbxConfigVersion.cmake")
file(GLOB_RECURSE installed_pc "${prefix}/*/unorm16_rgbx.pc")
list(LENGTH installed_libs n_libs)
if(n_libs LESS 3)
  message(FATAL_ERROR "expected the library, its SONAME link and its development link, found: "
                      "${installed_libs}")
endif()
foreach(var installed_config installed_version installed_pc)
  if(NOT ${var})
    message(FATAL_ERROR "nothing installed for ${var}")
  endif()
endforeach()
if(NOT EXISTS ${prefix}/include/unorm16_rgbx/unorm16_rgbx.h)
  message(FATAL_ERROR "public header not installed under ${prefix}/include/unorm16_rgbx")
endif()
foreach(lib IN LISTS installed_libs)
  get_filename_component(name ${lib} NAME)
  if(name STREQUAL "libunorm16_rgbx.so" AND NOT IS_SYMLINK ${lib})
    message(FATAL_ERROR "${lib} should be a symbolic link to the versioned library")
  endif()
endforeach()
get_filename_component(libdir ${installed_pc} DIRECTORY)
get_filename_component(libdir ${libdir} DIRECTORY)

set(common_args -DCMAKE_BUILD_TYPE=Release)
if(GENERATOR)
  list(APPEND common_args -G ${GENERATOR})
endif()
if(CXX_COMPILER)
  list(APPEND common_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
if(SANITIZE)
  # A sanitized library needs its runtime loaded first: build the consumer the same way.
  list(APPEND common_args "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined"
                          "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
endif()

set(modes find_package)
if(PKG_CONFIG)
  list(APPEND modes pkg-config)
else()
  message(STATUS "pkg-config not found: only the find_package consumer is built")
endif()

foreach(mode IN LISTS modes)
  set(bin ${WORK_DIR}/consumer-${mode})
  if(mode STREQUAL "find_package")
    set(mode_args -DCMAKE_PREFIX_PATH=${prefix} -DU16_CONSUMER_USE_PKG_CONFIG=OFF)
    set(env_args)
  else()
    set(mode_args -DU16_CONSUMER_USE_PKG_CONFIG=ON -DPKG_CONFIG_EXECUTABLE=${PKG_CONFIG})
    set(env_args ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig
                 PKG_CONFIG_LIBDIR=${libdir}/pkgconfig)
  endif()
  run_step("configure consumer (${mode})"
      ${env_args} ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${bin} ${common_args} ${mode_args})
  run_step("build consumer (${mode})" ${CMAKE_COMMAND} --build ${bin})
  # The consumer carries an RPATH to the install prefix; it must not find the build tree.
  run_step("run consumer (${mode})"
      ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${bin}/u16_consumer)
  message(STATUS "${STEP_OUTPUT}")
  if(NOT STEP_OUTPUT MATCHES "loaded from ${prefix}/")
    message(FATAL_ERROR "the ${mode} consumer did not use the installed library:\n${STEP_OUTPUT}")
  endif()
endforeach()
