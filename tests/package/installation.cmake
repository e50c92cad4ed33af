# What the package tests check of an installed Torvo, wherever it was put:
# included by run.cmake (an installation moved to another prefix) and
# debian.cmake (the Debian packages unpacked into a scratch root).

# run(<command>...): runs a command; the test fails when it fails.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${result}): ${command}")
    endif()
endfunction()

# expect_output(<expected> <command>...): runs a command that has to succeed
# and print exactly <expected>.
function(expect_output expected)
    execute_process(COMMAND ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} printed '${output}' (${result}), not '${expected}': ${error}")
    endif()
endfunction()

# check_installation(<prefix> [<VAR=value>...]): builds a small application
# against <prefix> through find_package(Torvo) and runs it, with the given
# environment: it renders with the default tag libraries, found by the
# engine beside the library, without being told where. The installed torvo
# tool, when there, renders the same template and the translation tags, and
# the pkg-config file names the plugin directory.
function(check_installation prefix)
    set(env ${CMAKE_COMMAND} -E env ${ARGN})
    set(consumer ${WORK_DIR}/consumer)
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${consumer} -G ${GENERATOR}
        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
    run(${CMAKE_COMMAND} --build ${consumer})
    run(${env} ${consumer}/consumer ${SOURCE_DIR}/templates)

    if(EXISTS ${prefix}/bin/torvo)
        expect_output("Hello TORVO!"
            ${env} ${prefix}/bin/torvo render -D name=torvo ${SOURCE_DIR}/templates/page.txt)
        # Django's library names reach the installed translation tags.
        expect_output("Hi 1.000"
            ${env} ${prefix}/bin/torvo render --locale de_DE ${SOURCE_DIR}/templates/i18n.txt)
    endif()

    find_program(PKG_CONFIG_EXECUTABLE NAMES pkg-config pkgconf)
    if(PKG_CONFIG_EXECUTABLE)
        file(GLOB_RECURSE pc_files ${prefix}/torvo.pc)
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
endfunction()
