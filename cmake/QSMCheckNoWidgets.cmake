# cmake -DPROGRAMS=a|b -P QSMCheckNoWidgets.cmake
# Fails when one of the programs loads Qt Widgets (as ldd shows its shared objects).
string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE objects RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed")
  endif()
  if(objects MATCHES "libQt6Widgets")
    message(FATAL_ERROR "${program} loads Qt Widgets")
  endif()
  message(STATUS "${program}: no Qt Widgets")
endforeach()
