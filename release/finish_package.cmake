# Run by CPack once it has made the archive (CPACK_POST_BUILD_SCRIPTS), before
# it copies the archive to the build folder: finish_package.py completes the
# archive (the text for installer authors, the example setup, the sums) and
# gives every entry one time, SOURCE_DATE_EPOCH when it is set, otherwise the
# time of the commit checked out. The archive then depends on
# the commit alone, never on the day of the build. When that fails, the
# unfinished archive is removed, so that no archive of the release's name
# is left that lacks the text, the example or the sums.
function(fail)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  message(FATAL_ERROR ${ARGV})
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  # A read-only question, also answered in a checkout that another user owns.
  execute_process(COMMAND git -c safe.directory=${CPACK_SUITE_SOURCE_DIR} -C ${CPACK_SUITE_SOURCE_DIR}
                          log -1 --format=%ct
                  RESULT_VARIABLE result OUTPUT_VARIABLE epoch ERROR_VARIABLE error
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    fail("The package's file times are those of its commit, but git found none in "
         "${CPACK_SUITE_SOURCE_DIR} (${error}). Set SOURCE_DATE_EPOCH to the commit's time "
         "(seconds since 1970).")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  fail("The package's file time is not a number of seconds since 1970: '${epoch}'")
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_SUITE_PYTHON} ${CPACK_SUITE_FINISH} --time ${epoch}
                          --text ${CPACK_SUITE_INSTALLER_TEXT}
                          --add ${CPACK_SUITE_EXAMPLE}=${CPACK_SUITE_SOURCE_DIR}/${CPACK_SUITE_EXAMPLE} ${archive}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    fail("finishing ${archive} failed (${result})")
  endif()
endforeach()
