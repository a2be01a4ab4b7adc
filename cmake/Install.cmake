# Installation of libunorm16_rgbx: the shared library with its SONAME links, the public header
# directory, a CMake package (find_package(unorm16_rgbx CONFIG) -> unorm16_rgbx::unorm16_rgbx)
# and a pkg-config file. Included from the top-level CMakeLists.txt.
#
# With U16_BUILD_TESTS it also registers the binary checks (cmake/Checks.cmake) and a test that
# installs into a scratch prefix and builds a consumer against the installed package.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The public header uses C++17 (inline variables, static_assert without message); consumers get
# that requirement with the target.
target_compile_features(unorm16_rgbx INTERFACE cxx_std_17)

set(U16_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/unorm16_rgbx"
    CACHE STRING "Where the CMake package files of unorm16_rgbx are installed")
set(U16_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Where unorm16_rgbx.pc is installed")

install(TARGETS unorm16_rgbx
    EXPORT unorm16_rgbxTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
            NAMELINK_COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/unorm16_rgbx
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
    FILES_MATCHING PATTERN "*.h")

install(EXPORT unorm16_rgbxTargets
    NAMESPACE unorm16_rgbx::
    FILE unorm16_rgbxTargets.cmake
    DESTINATION ${U16_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/unorm16_rgbxConfig.cmake.in
    ${PROJECT_BINARY_DIR}/unorm16_rgbxConfig.cmake
    INSTALL_DESTINATION ${U16_INSTALL_CMAKEDIR})
# The SONAME carries the major version; the package promises the same.
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/unorm16_rgbxConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/unorm16_rgbxConfig.cmake
    ${PROJECT_BINARY_DIR}/unorm16_rgbxConfigVersion.cmake
    DESTINATION ${U16_INSTALL_CMAKEDIR} COMPONENT development)

# pkg-config: paths relative to the .pc file's own directory, so an install with
# `cmake --install --prefix DIR` or DESTDIR is found wherever it lands. Absolute GNUInstallDirs
# values are taken as they are.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(U16_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(U16_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${U16_INSTALL_PKGCONFIGDIR}")
  set(U16_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  # One ".." per component of the pkg-config directory leads back to the prefix.
  string(REGEX REPLACE "/+$" "" U16_PC_DIR "${U16_INSTALL_PKGCONFIGDIR}")
  string(REGEX REPLACE "[^/]+" ".." U16_PC_UP "${U16_PC_DIR}")
  set(U16_PC_PREFIX "\${pcfiledir}/${U16_PC_UP}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/unorm16_rgbx.pc.in
    ${PROJECT_BINARY_DIR}/unorm16_rgbx.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/unorm16_rgbx.pc
    DESTINATION ${U16_INSTALL_PKGCONFIGDIR} COMPONENT development)

if(U16_BUILD_TESTS)
  # CTest files are written for the top directory only once testing is enabled there; enabling
  # it here lets these tests register before the tests/ directory is added.
  enable_testing()
  include(${PROJECT_SOURCE_DIR}/cmake/Checks.cmake)

  find_program(U16_PKG_CONFIG_EXECUTABLE NAMES pkg-config pkgconf)
  add_test(NAME install.consumer
      COMMAND ${CMAKE_COMMAND}
          -DBUILD_DIR=${PROJECT_BINARY_DIR}
          -DCONFIG=$<CONFIG>
          -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/tools/consumer
          -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
          -DGENERATOR=${CMAKE_GENERATOR}
          -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
          -DPKG_CONFIG=${U16_PKG_CONFIG_EXECUTABLE}
          -DSANITIZE=${U16_SANITIZE}
          -P ${PROJECT_SOURCE_DIR}/cmake/InstallTest.cmake)
  set_tests_properties(install.consumer PROPERTIES
      TIMEOUT 600 RESOURCE_LOCK u16_install_tree)
endif()
