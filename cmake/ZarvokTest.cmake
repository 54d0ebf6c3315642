# zarvok_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [ARGS <args...>]
#                 [DEPENDS <targets...>] [LABELS <labels...>] [SHARDS <names...>])
# Builds one GoogleTest program, linked with the shared test main, and registers it
# with ctest; ctest runs it under Wine through CMAKE_CROSSCOMPILING_EMULATOR. With
# SHARDS, the program's cases named */<shard> are each a ctest test <name>_<shard>, which
# ctest runs side by side.
function(zarvok_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ARGS;DEPENDS;LABELS;SHARDS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE zarvok_test_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  set(tests ${T_NAME})
  if(T_SHARDS)
    set(tests)
    foreach(shard ${T_SHARDS})
      add_test(NAME ${T_NAME}_${shard} COMMAND ${T_NAME} --gtest_filter=*/${shard} ${T_ARGS})
      list(APPEND tests ${T_NAME}_${shard})
    endforeach()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  endif()
  if(T_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
