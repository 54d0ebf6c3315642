# zarvok_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [ARGS <args...>]
#                 [DEPENDS <targets...>] [LABELS <labels...>])
# Builds one GoogleTest program, linked with the shared test main, and registers it
# with ctest; ctest runs it under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
function(zarvok_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ARGS;DEPENDS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE zarvok_test_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
