# The API reference: `cmake --build <dir> --target docs` runs Doxygen over
# the installed headers and the pages in docs/ and fails on any warning.
# When Doxygen is found the reference is part of the default build, so that
# an undocumented addition to the public API fails the build at once.
# `cmake --install` puts it under share/doc/torvo with the
# README and the licence (the "documentation" component, the Debian package
# libtorvo-doc).

option(TORVO_BUILD_DOCS "Build the API reference with Doxygen when it is found" ON)

set(TORVO_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/torvo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${TORVO_DOC_INSTALL_DIR} COMPONENT documentation)

if(NOT TORVO_BUILD_DOCS)
    return()
endif()
find_package(Doxygen 1.9 QUIET)
if(NOT DOXYGEN_FOUND)
    message(STATUS "Doxygen was not found: the API reference is not built")
    return()
endif()

set(TORVO_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${TORVO_DOCS_OUTPUT}/Doxyfile @ONLY)
file(GLOB TORVO_DOC_INPUTS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/include/torvo/*.h ${PROJECT_SOURCE_DIR}/docs/*.md
    ${PROJECT_SOURCE_DIR}/docs/*.png)
# The Doxyfile names the pages one by one, in the order of the navigation
# tree; a page it leaves out would be missing from the reference unnoticed.
file(READ ${PROJECT_SOURCE_DIR}/docs/Doxyfile.in torvo_doxyfile)
file(GLOB torvo_doc_pages RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/docs/*.md)
foreach(page IN LISTS torvo_doc_pages)
    string(FIND "${torvo_doxyfile}" "@PROJECT_SOURCE_DIR@/${page}\"" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${page} is missing from the INPUT of docs/Doxyfile.in")
    endif()
endforeach()
# Doxygen keeps going after a warning (FAIL_ON_WARNINGS), then exits with an
# error; the warnings are printed from its log so that the build shows them.
add_custom_command(
    OUTPUT ${TORVO_DOCS_OUTPUT}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${TORVO_DOCS_OUTPUT}/html
    COMMAND ${CMAKE_COMMAND}
        -DDOXYGEN=${DOXYGEN_EXECUTABLE} -DDOXYFILE=${TORVO_DOCS_OUTPUT}/Doxyfile
        -DLOG=${TORVO_DOCS_OUTPUT}/warnings.log
        -P ${PROJECT_SOURCE_DIR}/cmake/TorvoRunDoxygen.cmake
    DEPENDS ${TORVO_DOC_INPUTS} ${TORVO_DOCS_OUTPUT}/Doxyfile
        ${PROJECT_SOURCE_DIR}/cmake/TorvoRunDoxygen.cmake
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Building the API reference with Doxygen"
    VERBATIM)
add_custom_target(docs ALL DEPENDS ${TORVO_DOCS_OUTPUT}/html/index.html)

install(DIRECTORY ${TORVO_DOCS_OUTPUT}/html OPTIONAL
    DESTINATION ${TORVO_DOC_INSTALL_DIR} COMPONENT documentation)
