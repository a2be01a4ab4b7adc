# Splits one row of a table of test cases, fields separated by "|", into the caller's variables
# named in order. Fields may be empty; none may hold a semicolon.
function(u16_case_fields row)
  string(REPLACE "|" ";" fields "${row}")
  set(i 0)
  foreach(var IN LISTS ARGN)
    list(GET fields ${i} value)
    set(${var} "${value}" PARENT_SCOPE)
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()
