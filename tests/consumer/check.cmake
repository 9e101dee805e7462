# Installs the build into a staging folder, builds the consumer project
# against it with find_package(suitelib) and runs the consumer under Wine.
#   cmake -DBUILD=... -DSOURCE=... -DTOOLCHAIN=... -DWORK=... -DRUNNER=... -P check.cmake
file(REMOVE_RECURSE ${WORK})
set(stage ${WORK}/stage)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage})
foreach(installed bin/restarter.exe bin/regmigrate.exe lib/libsuitelib.a include/suitelib/versions.h
                  include/suitelib/owners.h lib/cmake/suitelib/suitelibConfig.cmake)
  if(NOT EXISTS ${stage}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

# The toolchain keeps package searches inside its own root; the consumer
# names the installed package's folder instead.
run("configure" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -Dsuitelib_DIR=${stage}/lib/cmake/suitelib)
run("build" ${CMAKE_COMMAND} --build ${WORK}/build)
run("run" ${RUNNER} ${WORK}/build/consumer.exe)
message(STATUS "consumer said:\n${output}")
foreach(expected "family=0" "release=Windows 2000" "version=1" "time=Time : ")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "consumer output lacks '${expected}'")
  endif()
endforeach()
