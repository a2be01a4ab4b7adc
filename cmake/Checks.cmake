# Checks on the built library that need its ELF file rather than a running process: exported
# symbols, the absence of dynamic initialisers, and the instruction sets of the three copies.
# They run tools/check_binary.py (the checks themselves live in tools/binary_checks/) and skip
# (return code 77) in sanitizer builds.

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "python3 not found: the binary checks are not registered")
  return()
endif()

foreach(tool NM OBJDUMP READELF)
  string(TOLOWER ${tool} u16_tool_name)
  if(CMAKE_${tool})
    set(U16_${tool} ${CMAKE_${tool}})
  else()
    find_program(U16_${tool} ${u16_tool_name} REQUIRED)
  endif()
endforeach()

set(U16_CHECK_BINARY
    ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_binary.py
    --nm ${U16_NM} --objdump ${U16_OBJDUMP} --readelf ${U16_READELF})
if(U16_SANITIZE)
  list(APPEND U16_CHECK_BINARY --sanitized)
endif()

# exports: exactly the six tables, each of its full size, every slot relocated to a function.
# init: no dynamic initialiser; the tables lie in .data.rel.ro under RELRO.
# isa: SSE3 copy SSE2 only, SSE41 copy no VEX and nothing past SSE4.1, AVX10 copy no AVX2, FMA
#      or F16C; SIMD code outside every copy is reported; no routine calls or jumps out of itself.
foreach(check exports init isa)
  add_test(NAME binary.${check}
      COMMAND ${U16_CHECK_BINARY} ${check} $<TARGET_FILE:unorm16_rgbx>)
  set_tests_properties(binary.${check} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
add_test(NAME binary.checker_selftest COMMAND ${U16_CHECK_BINARY} selftest)
