# The kit's end-to-end programs (e2e_*.cpp): built on the shipped programs'
# own start-up, so that they load on every release, plain Windows 95 on a
# 486 included. Each runs the real program beside it in the kit's folder
# (under the build's tests, the build's own) and prints one line per check;
# exit code 0 when all passed. Under Wine each runs in a prefix of its own
# (they write the suite's keys and its mutex).
foreach(row e2e_regmigrate:regmigrate e2e_restarter:restarter)
  string(REPLACE ":" ";" row ${row})
  list(GET row 0 name)
  list(GET row 1 program)
  add_executable(${name} WIN32 ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE suite_owners suite_warnings suite_product_flags)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/rig)
  target_compile_definitions(${name} PRIVATE SUITE_E2E_BUILT_PROGRAM="$<PATH:RELATIVE_PATH,$<TARGET_FILE:${program}>,${CMAKE_BINARY_DIR}>")
  suite_program(${name})
  add_dependencies(${name} ${program})
  add_test(NAME KitEndToEnd.${program} COMMAND ${CMAKE_BINARY_DIR}/wine-run $<TARGET_FILE:${name}>)
  set_tests_properties(KitEndToEnd.${program} PROPERTIES ENVIRONMENT SUITE_WINE_PREFIX=kit_${name} TIMEOUT 300
                       PASS_REGULAR_EXPRESSION "${name}: [1-9][0-9]* checks, 0 failed"
                       FAIL_REGULAR_EXPRESSION "FAIL ")
endforeach()

# The test programs' own import entries where a release lacks the function.
suite_add_test(old_releases_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/old_releases_test.cpp)
