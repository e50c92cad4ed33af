# Installs the built library into a staging prefix and builds a small
# application against it through find_package(Torvo), then runs it. The
# installed torvo tool, when built, renders templates with the installed
# tag libraries, which it finds relative to itself.

set(prefix ${WORK_DIR}/staging)
set(consumer ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${result}): ${command}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${TORVO_BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${consumer} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${consumer})
run(${consumer}/consumer)

if(EXISTS ${prefix}/bin/torvo)
    execute_process(
        COMMAND ${prefix}/bin/torvo render -D name=torvo ${SOURCE_DIR}/templates/page.txt
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "Hello TORVO!")
        message(FATAL_ERROR "the installed tool rendered '${output}' (${result}): ${error}")
    endif()
    # Django's library names reach the installed translation tags.
    execute_process(
        COMMAND ${prefix}/bin/torvo render --locale de_DE ${SOURCE_DIR}/templates/i18n.txt
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "Hi 1.000")
        message(FATAL_ERROR "the installed tool rendered '${output}' (${result}): ${error}")
    endif()
endif()
