# Makes the Debian packages of the build with cpack, checks how they are
# split and what they depend on, unpacks them into a scratch root as dpkg
# would install them, and checks that installation (installation.cmake),
# with the library and the plugins taken from the scratch root.
#
# Expects TORVO_BUILD_DIR, SOURCE_DIR, WORK_DIR, GENERATOR, CPACK (the cpack
# program), VERSION, RUNTIME_PACKAGE (libtorvo<soversion>), SCRIPT and TOOL,
# true when the JavaScript plugin and the tool are built, and DOCS, true when
# the API reference can be built (into DOCS_HTML).

include(${CMAKE_CURRENT_LIST_DIR}/installation.cmake)

set(debs ${WORK_DIR}/debs)
set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})

execute_process(
    COMMAND ${CPACK} -G DEB --config ${TORVO_BUILD_DIR}/CPackConfig.cmake -B ${debs}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed (${result}):\n${output}")
endif()

set(packages ${RUNTIME_PACKAGE} libtorvo-dev)
if(SCRIPT)
    list(APPEND packages ${RUNTIME_PACKAGE}-script)
endif()
if(TOOL)
    list(APPEND packages torvo)
endif()
if(DOCS)
    list(APPEND packages libtorvo-doc)
endif()
file(GLOB made RELATIVE ${debs} ${debs}/*.deb)
list(LENGTH made made_count)
list(LENGTH packages package_count)
if(NOT made_count EQUAL package_count)
    message(FATAL_ERROR "cpack made ${made}, not the packages ${packages}")
endif()

execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)

# expect_package(<name> [ARCHITECTURE <arch>] DEPENDS <regex>...
#                NOT_DEPENDS <regex>... HOLDS <regex>... NOT_HOLDS <regex>...):
# the package file of <name> at VERSION, for the machine's architecture
# unless another is given, has Depends entries matching each DEPENDS
# expression and none matching a NOT_DEPENDS one, and files matching each
# HOLDS expression and none matching a NOT_HOLDS one.
function(expect_package name)
    cmake_parse_arguments(PARSE_ARGV 1 expect "" "ARCHITECTURE"
        "DEPENDS;NOT_DEPENDS;HOLDS;NOT_HOLDS")
    if(NOT expect_ARCHITECTURE)
        set(expect_ARCHITECTURE ${arch})
    endif()
    set(deb ${debs}/${name}_${VERSION}_${expect_ARCHITECTURE}.deb)
    if(NOT EXISTS ${deb})
        message(FATAL_ERROR "no package ${name}: cpack made ${made}")
    endif()
    execute_process(COMMAND dpkg-deb --field ${deb} Depends
        OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
    string(REPLACE ", " ";" depends "${depends}")
    foreach(check IN ITEMS DEPENDS HOLDS)
        if(check STREQUAL DEPENDS)
            set(items "${depends}")
        else()
            string(REGEX REPLACE "\n" ";" items "${contents}")
        endif()
        foreach(pattern IN LISTS expect_${check})
            set(matches "${items}")
            list(FILTER matches INCLUDE REGEX "${pattern}")
            if(NOT matches)
                message(FATAL_ERROR "${name}: ${check} has nothing like '${pattern}':\n${items}")
            endif()
        endforeach()
        foreach(pattern IN LISTS expect_NOT_${check})
            set(matches "${items}")
            list(FILTER matches INCLUDE REGEX "${pattern}")
            if(matches)
                message(FATAL_ERROR "${name}: ${check} should not have '${matches}'")
            endif()
        endforeach()
    endforeach()
    run(dpkg-deb --extract ${deb} ${root})
endfunction()

string(REPLACE "." "\\." version_pattern ${VERSION})
set(pinned "^${RUNTIME_PACKAGE} \\(= ${version_pattern}\\)$")

# The runtime library needs Qt Core but not Qt Qml; it holds the soname's
# file and the tag libraries, but neither the link that only linking needs
# nor the JavaScript plugin.
expect_package(${RUNTIME_PACKAGE}
    DEPENDS "^libqt6core6" "^libc6"
    NOT_DEPENDS "qml"
    HOLDS "/lib/libtorvo\\.so\\.[0-9]+ -> " "/vx6/torvo/torvo_defaulttags\\.so$"
          "/vx6/torvo/i18n\\.so -> "
    NOT_HOLDS "/libtorvo\\.so -> " "scriptabletags" "/include/")
# Packages built against the library learn from its shlibs file which
# package provides the soname, and from which version on.
execute_process(COMMAND dpkg-deb --info ${debs}/${RUNTIME_PACKAGE}_${VERSION}_${arch}.deb shlibs
    OUTPUT_VARIABLE shlibs OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^libtorvo" "" soversion ${RUNTIME_PACKAGE})
if(NOT shlibs STREQUAL "libtorvo ${soversion} ${RUNTIME_PACKAGE} (>= ${VERSION})")
    message(FATAL_ERROR "${RUNTIME_PACKAGE}'s shlibs file is '${shlibs}'")
endif()
expect_package(libtorvo-dev
    DEPENDS "${pinned}" "^qt6-base-dev"
    HOLDS "/include/torvo/torvo\\.h$" "/lib/libtorvo\\.so -> " "/TorvoConfig\\.cmake$"
          "/pkgconfig/torvo\\.pc$"
    NOT_HOLDS "/libtorvo\\.so\\.[0-9.]+$")
if(SCRIPT)
    expect_package(${RUNTIME_PACKAGE}-script
        DEPENDS "${pinned}" "^libqt6qml6"
        HOLDS "/vx6/torvo/torvo_scriptabletags\\.so$")
endif()
if(TOOL)
    expect_package(torvo
        DEPENDS "${pinned}" "^libyaml-cpp"
        HOLDS "/bin/torvo$")
endif()
# The documentation is the same on every machine. It holds the HTML
# reference when that was built (a build without Doxygen has no such
# package), and never anything the other packages hold.
if(DOCS)
    set(doc_files "/share/doc/torvo/README\\.md$" "/share/doc/torvo/LICENSE$")
    if(EXISTS ${DOCS_HTML}/index.html)
        list(APPEND doc_files "/share/doc/torvo/html/index\\.html$")
    endif()
    expect_package(libtorvo-doc ARCHITECTURE all
        HOLDS ${doc_files}
        NOT_HOLDS "/lib/" "/bin/" "/include/")
endif()

# The packages install under /usr. The library comes from the scratch root,
# through the tool's relative run path or LD_LIBRARY_PATH, and the engine
# finds the plugins beside it.
set(prefix ${root}/usr)
file(GLOB_RECURSE library ${prefix}/libtorvo.so.*.*)
get_filename_component(libdir "${library}" DIRECTORY)
set(env LD_LIBRARY_PATH=${libdir})
check_installation(${prefix} ${env})
if(SCRIPT AND TOOL)
    expect_output("Hello TORVO!"
        ${CMAKE_COMMAND} -E env ${env} ${prefix}/bin/torvo render -D name=torvo
            --plugin-dir ${SOURCE_DIR}/scripts ${SOURCE_DIR}/templates/script.txt)
endif()
