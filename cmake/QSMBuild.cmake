# Helpers that give every library, program and test of the tree the same shape. Shared libraries
# for other programs too are added with kp_add_shared_kit (KPSharedKit.cmake).

# qsm_add_library(<name> SOURCES files... [PUBLIC libs...] [PRIVATE libs...])
# A static library whose headers are found from its own folder. Build settings come from the
# generated QSMConfig.h (link qsm_config).
function(qsm_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()

# qsm_add_program(<name> SOURCES files... LIBS libs... [NO_INSTALL])
# A program in the build's bin/ folder, installed to the binary folder.
function(qsm_add_program name)
  cmake_parse_arguments(P "NO_INSTALL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(NOT P_NO_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# Each test runs offscreen with its own configuration and data folders, so that the shared
# preferences and the writing history of one test never leak into another test or the user's, and
# without the machine's printers (CUPS_SERVER points nowhere), so that papers and margins come from
# the built-in table everywhere.
set(QSM_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CUPS_SERVER=/nonexistent/quillsum-tests/cups.sock")

# qsm_add_test(<name> SOURCES files... LIBS libs... [ENV VAR=value...])
# Tests find the shared test helpers (tests/), their data (data/ beside the test's CMake file) and
# the corpus of real documents (QSM_CORPUS_DIR; tests skip what it lacks).
function(qsm_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Tests stay in their own folders: some check what a client finds, or misses, beside itself.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QSM_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    QSM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  add_test(NAME ${name} COMMAND ${name})
  # Preference broadcasts travel on an object path of the test's own: tests that count them run
  # side by side on one session bus without hearing each other.
  string(MAKE_C_IDENTIFIER ${name} broadcast_path)
  set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION
    "QSM_BROADCAST_PATH=set:/Inkhollow/Quillsum/Tests/${broadcast_path}")
  set(config ${CMAKE_CURRENT_BINARY_DIR}/config-${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${QSM_TEST_ENVIRONMENT};XDG_CONFIG_HOME=${config};XDG_DATA_HOME=${config}/data;QSM_TEST_CONFIG_DIR=${config};${T_ENV}")
endfunction()
