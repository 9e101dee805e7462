# The libraries each platform-free test program here links: the library of
# the code it tests (suitelib/core/X.cpp in suitelib_core, the translator's
# rules in translator_rules, restarter/shell_name.cpp in restarter_rules,
# the kit runner's rules in kit/ in kit_rules),
# and suitelib_core too where a test also passes the ANSI code page's
# lead-byte rule (AnsiLeadByte).
# tests/core builds the programs for Wine, tests/native the same sources
# natively under the sanitizers; both read this table, and a NAME_test.cpp
# without a line here stops the configuration.
set(core_test_libs_capture_test kit_rules)
set(core_test_libs_channel_plan_test translator_rules)
set(core_test_libs_kit_restart_rules_test kit_rules)
set(core_test_libs_loop_index_test translator_rules)
set(core_test_libs_old_processor_rules_test suite_old_processor_rules)
set(core_test_libs_manifest_test kit_rules)
set(core_test_libs_platform_family_rules_test suitelib_core)
set(core_test_libs_registry_rules_test suitelib_core)
set(core_test_libs_release_rules_test kit_rules)
set(core_test_libs_results_test kit_rules)
set(core_test_libs_shared_format_test suitelib_core)
set(core_test_libs_shared_paths_test suitelib_core)
set(core_test_libs_shell_name_test restarter_rules suitelib_core)
set(core_test_libs_suite_key_rules_test kit_rules)
set(core_test_libs_sysinfo_rules_test suitelib_core)
set(core_test_libs_task_record_test translator_rules)
set(core_test_libs_temp_cleanup_rules_test suitelib_core)
set(core_test_libs_text_readers_rules_test suitelib_core)
set(core_test_libs_update_info_rules_test suitelib_core)
set(core_test_libs_versions_rules_test suitelib_core)
set(core_test_libs_window_helpers_rules_test suitelib_core)

# suite_core_test_libs(NAME OUT): the libraries of test program NAME into OUT.
function(suite_core_test_libs name out)
  if(NOT DEFINED core_test_libs_${name})
    message(FATAL_ERROR "tests/core/${name}.cpp: name the libraries it links in tests/core/libraries.cmake")
  endif()
  set(${out} ${core_test_libs_${name}} PARENT_SCOPE)
endfunction()
