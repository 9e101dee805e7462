# The test kit (cmake --build build --target kit, also part of every build
# with the tests): the test programs that run on a real Windows 95 to XP
# machine, what they need, the runner (kit/) and its manifest, and a text for
# the maintainer, as a folder and as a ZIP archive of it (make_kit.py). Which
# program runs on which release is the table tests/kit/programs.txt. One
# commit gives the same archive: the programs are linked without a time in
# their headers, and the archive's entries have fixed times and order. The
# real kit is also one self-extracting program, kit/HALDKIT.EXE, made with
# makensis (release/haldkit.nsi) from the same files, likewise the same
# bytes from one commit.
include(${PROJECT_SOURCE_DIR}/tests/kit/programs.cmake)

set(SUITE_KIT_NAME haldrun-suite-${PROJECT_VERSION}-testkit)
# An 8.3 name: plain ISO 9660 CDs and DOS tools keep no other.
set(SUITE_KIT_SELF_EXTRACTOR HALDKIT.EXE)
find_program(SUITE_MAKENSIS makensis)
if(NOT SUITE_MAKENSIS)
  message(WARNING "makensis (NSIS 3, Debian's package nsis) was not found: the kit is made without "
                  "${SUITE_KIT_SELF_EXTRACTOR}, and its test fails (scripts/setup.sh installs NSIS)")
endif()

# suite_add_kit(TARGET TABLE NAME PROBE [RUNNER TARGET] [SELF_EXTRACTOR FILE]):
# a kit of the table's programs, as the folder kit/NAME and the archive
# kit/NAME.zip of the build folder, with PROBE (a target) as its processor
# probe and RUNNER (a target, kit_runner unless given) as its runner; with
# SELF_EXTRACTOR also as the self-extracting program kit/FILE.
function(suite_add_kit target table name probe)
  cmake_parse_arguments(arg "" "RUNNER;SELF_EXTRACTOR" "" ${ARGN})
  set(runner kit_runner)
  if(arg_RUNNER)
    set(runner ${arg_RUNNER})
  endif()
  suite_read_kit_programs(${table} row)
  set(list)
  set(depends ${runner} ${probe})
  foreach(program IN LISTS row_PROGRAMS)
    set(entries ${program})
    foreach(need IN LISTS row_${program}_NEEDS)
      list(APPEND entries ${need})
    endforeach()
    foreach(entry IN LISTS entries)
      if(entry MATCHES "/")
        set(path ${PROJECT_SOURCE_DIR}/${entry})
        if(NOT EXISTS ${path})
          message(FATAL_ERROR "${table}: ${program} needs ${entry}, which the source tree lacks")
        endif()
        list(APPEND depends ${path})
      elseif(TARGET ${entry})
        set(path $<TARGET_FILE:${entry}>)
        list(APPEND depends ${entry})
        # Without a link time in the header, two builds give the same bytes.
        target_link_options(${entry} PRIVATE -Wl,--no-insert-timestamp)
      else()
        message(FATAL_ERROR "${table}: ${entry} (of ${program}'s row) is no target of the build")
      endif()
      if(entry STREQUAL program)
        string(REPLACE ";" "," releases "${row_${program}_RELEASES}")
        string(APPEND list "program ${path} ${releases} ${row_${program}_KIND}\n")
      else()
        string(APPEND list "file ${path}\n")
      endif()
    endforeach()
  endforeach()
  set(folder ${PROJECT_BINARY_DIR}/kit/${name})
  set(archive ${PROJECT_BINARY_DIR}/kit/${name}.zip)
  set(outputs ${archive})
  set(self_extractor)
  if(arg_SELF_EXTRACTOR AND SUITE_MAKENSIS)
    set(self_extractor --makensis ${SUITE_MAKENSIS} --self-extractor ${PROJECT_BINARY_DIR}/kit/${arg_SELF_EXTRACTOR})
    list(APPEND outputs ${PROJECT_BINARY_DIR}/kit/${arg_SELF_EXTRACTOR})
  endif()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/kit/${target}.list CONTENT "${list}")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${SUITE_PYTHON} ${PROJECT_SOURCE_DIR}/release/make_kit.py --list ${PROJECT_BINARY_DIR}/kit/${target}.list
            --runner $<TARGET_FILE:${runner}> --probe $<TARGET_FILE:${probe}> --objdump ${SUITE_OBJDUMP} --text ${PROJECT_SOURCE_DIR}/kit/README.txt
            --changes ${PROJECT_SOURCE_DIR}/tests/kit/changes.txt --name ${name}
            --version ${PROJECT_VERSION} --folder ${folder} --zip ${archive} ${self_extractor}
    DEPENDS ${depends} ${PROJECT_BINARY_DIR}/kit/${target}.list ${PROJECT_SOURCE_DIR}/kit/README.txt
            ${PROJECT_SOURCE_DIR}/tests/kit/changes.txt
            ${PROJECT_SOURCE_DIR}/release/make_kit.py ${PROJECT_SOURCE_DIR}/release/finish_package.py
            ${PROJECT_SOURCE_DIR}/release/self_extractor.py ${PROJECT_SOURCE_DIR}/release/haldkit.nsi
            ${PROJECT_SOURCE_DIR}/release/stub_486.py
            ${PROJECT_SOURCE_DIR}/tests/imports/check_pe.py
    BYPRODUCTS ${folder}
    COMMENT "Making the test kit ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# Made once every folder has defined its targets.
cmake_language(DEFER CALL suite_add_kit kit ${PROJECT_SOURCE_DIR}/tests/kit/programs.txt ${SUITE_KIT_NAME}
               kit_cmov_probe SELF_EXTRACTOR ${SUITE_KIT_SELF_EXTRACTOR})
# The kit's own test (tests/kit/) runs a second kit, of a few programs and of
# stand-ins that fail and hang on purpose, whose probe answers as a processor
# without CMOV does.
cmake_language(DEFER CALL suite_add_kit kit_stand_ins ${PROJECT_SOURCE_DIR}/tests/kit/stand_in_programs.txt
               kit-stand-ins stand_in_no_cmov)
# And a third of the same programs whose runner finds no C runtime DLL, as on
# a Windows 95 without msvcrt.dll.
cmake_language(DEFER CALL suite_add_kit kit_no_c_runtime ${PROJECT_SOURCE_DIR}/tests/kit/stand_in_programs.txt
               kit-no-c-runtime stand_in_no_cmov RUNNER stand_in_runner_no_c_runtime)
