# Installs the build into a staging folder, builds the consumer project
# against it as the README tells another program to, runs the consumer under
# Wine and checks that its program loads on every target release. With
# -DPREFIX=DIR the library is taken from DIR (the unpacked release package)
# instead of an install of BUILD.
#   cmake -DBUILD=... -DSOURCE=... -DTOOLCHAIN=... -DWORK=... -DRUNNER=...
#         -DPRIVATE_HEADERS=... -DIMPORTS=... -DPYTHON=... -DOBJDUMP=...
#         [-DPREFIX=...] -P check.cmake
file(REMOVE_RECURSE ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

if(PREFIX)
  set(stage ${PREFIX})
else()
  set(stage ${WORK}/stage)
  run("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage})
endif()
foreach(installed bin/restarter.exe bin/regmigrate.exe lib/libsuitelib.a include/suitelib/versions.h
                  lib/cmake/suitelib/suitelibConfig.cmake)
  if(NOT EXISTS ${stage}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
# The library's private headers stay in its source tree.
file(GLOB private_headers RELATIVE ${PRIVATE_HEADERS} ${PRIVATE_HEADERS}/*.h)
foreach(header IN LISTS private_headers)
  if(EXISTS ${stage}/include/suitelib/${header})
    message(FATAL_ERROR "private header installed: include/suitelib/${header}")
  endif()
endforeach()

# The installed prefix is named the ordinary way, with the project's own
# cross toolchain.
run("configure" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DCMAKE_PREFIX_PATH=${stage})
run("build" ${CMAKE_COMMAND} --build ${WORK}/build)
# Whether the program loads on every target release: its header, its DLLs
# and each import, against the shipped programs' allowlist plus the
# library's own imports and the C runtime's. The program brings mingw-w64's
# C runtime (msvcrt.dll, which a plain Windows 95 needs installed) and may
# show windows; the rules against those, and the 486 instruction check, are
# the two shipped programs' alone.
run("PE check" ${PYTHON} ${IMPORTS}/check_pe.py --objdump ${OBJDUMP} --loading-only
    --allowlist ${IMPORTS}/win95_nt4_imports.txt --allowlist ${IMPORTS}/library_imports.txt
    ${WORK}/build/consumer.exe)
message(STATUS "${output}")
run("run" ${RUNNER} ${WORK}/build/consumer.exe)
message(STATUS "consumer said:\n${output}")
foreach(expected "family=0" "release=Windows 2000" "version=1" "siblings=1" "refused=0" "time=Time : ")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "consumer output lacks '${expected}'")
  endif()
endforeach()
