# Installs the built library into one prefix and moves that prefix to
# another directory, as a relocated package or a bundle would. Then builds a
# small application against the moved prefix through find_package(Torvo) and
# runs it: it renders with the default tag libraries, found by the engine
# beside the library, without being told where. The installed torvo tool,
# when built, renders the same template, and the pkg-config file names the
# moved plugin directory.

set(prefix ${WORK_DIR}/staging)
set(moved ${WORK_DIR}/moved)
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
file(RENAME ${prefix} ${moved})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${consumer} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${moved} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${consumer})
run(${consumer}/consumer ${SOURCE_DIR}/templates)

if(EXISTS ${moved}/bin/torvo)
    execute_process(
        COMMAND ${moved}/bin/torvo render -D name=torvo ${SOURCE_DIR}/templates/page.txt
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "Hello TORVO!")
        message(FATAL_ERROR "the installed tool rendered '${output}' (${result}): ${error}")
    endif()
    # Django's library names reach the installed translation tags.
    execute_process(
        COMMAND ${moved}/bin/torvo render --locale de_DE ${SOURCE_DIR}/templates/i18n.txt
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "Hi 1.000")
        message(FATAL_ERROR "the installed tool rendered '${output}' (${result}): ${error}")
    endif()
endif()

find_program(PKG_CONFIG_EXECUTABLE NAMES pkg-config pkgconf)
if(PKG_CONFIG_EXECUTABLE)
    file(GLOB_RECURSE pc_files ${moved}/torvo.pc)
    get_filename_component(pc_dir "${pc_files}" DIRECTORY)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir}
            ${PKG_CONFIG_EXECUTABLE} --variable=plugindir torvo
        RESULT_VARIABLE result OUTPUT_VARIABLE plugindir OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(GLOB plugins ${plugindir}/torvo_defaulttags*)
    if(NOT result EQUAL 0 OR NOT plugins)
        message(FATAL_ERROR "pkg-config's plugindir '${plugindir}' holds no plugins (${result})")
    endif()
endif()
