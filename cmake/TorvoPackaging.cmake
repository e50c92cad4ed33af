# Debian packages, made by `cpack -G DEB` in a build folder. Each install
# component becomes one package:
#
#   runtime      libtorvo<soversion>         the library and the shipped tag
#                                            libraries, except the JavaScript one
#   script       libtorvo<soversion>-script  the JavaScript tag libraries, the
#                                            only plugin that links Qt Qml
#   development  libtorvo-dev                headers, CMake package, pkg-config
#                                            file, the link to the library
#   tool         torvo                       the command-line tool
#   documentation libtorvo-doc               the API reference in HTML, the
#                                            README and the licence; made
#                                            when the docs target is there
#
# The runtime package carries the soname's major version in its name, so
# that a later incompatible release installs beside it. Our packages require
# each other at exactly the same version; what they need from the system is
# read from the binaries by dpkg-shlibdeps (Debian's dpkg-dev).

set(TORVO_RUNTIME_PACKAGE libtorvo${PROJECT_VERSION_MAJOR})

set(CPACK_PACKAGE_NAME torvo)
set(CPACK_PACKAGE_VENDOR "The Torvo developers")
set(TORVO_PACKAGE_CONTACT "The Torvo developers <torvo@users.noreply.invalid>" CACHE STRING
    "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${TORVO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description below begins with its own synopsis line.
# CPack would put a summary of its own above it, unless the summary is
# CPack's default text, which it takes for unset.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL runtime script development tool)
if(NOT TARGET torvo_scriptabletags)
    list(REMOVE_ITEM CPACK_COMPONENTS_ALL script)
endif()
if(NOT TARGET torvo_tool)
    list(REMOVE_ITEM CPACK_COMPONENTS_ALL tool)
endif()
if(TARGET docs)
    list(APPEND CPACK_COMPONENTS_ALL documentation)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_SCRIPT_DEPENDS runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)

# Debian's file names (name_version_architecture.deb) and Depends lines:
# the components' dependencies above become "libtorvo1 (= 1.0.0)".
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps has to find libtorvo itself, which no installed package
# provides while the packages are being made: the build tree has it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${TORVO_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# Applications and other packages built against libtorvo depend on the
# runtime package at this version or later within the soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Django-style text templates for Qt 6: the library and its tag libraries
Torvo compiles templates in Django's template language and renders them
against Qt values. This package holds the shared library and the tag and
filter libraries of Django's template language (default tags and filters,
loader tags, i18n and l10n).")

set(CPACK_DEBIAN_SCRIPT_PACKAGE_NAME ${TORVO_RUNTIME_PACKAGE}-script)
set(CPACK_DEBIAN_SCRIPT_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_SCRIPT_DESCRIPTION
    "Django-style text templates for Qt 6: tag libraries in JavaScript
The plugin that runs tag and filter libraries written in JavaScript
through Qt Qml's QJSEngine. It is packaged on its own so that the
runtime library does not pull Qt Qml into every installation.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtorvo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The headers include Qt Core's, and the CMake package finds Qt6::Core.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS qt6-base-dev)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Django-style text templates for Qt 6: development files
The headers, the CMake package (find_package(Torvo)) and the pkg-config
file (torvo) for building applications and tag libraries with Torvo.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME torvo)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION text)
set(CPACK_COMPONENT_TOOL_DESCRIPTION
    "Django-style text templates for Qt 6: command-line tool
The torvo tool renders templates with JSON or YAML contexts, checks them,
prints their trees and extracts their translatable strings.")

set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_NAME libtorvo-doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DOCUMENTATION_DESCRIPTION
    "Django-style text templates for Qt 6: documentation
The API reference of the library in HTML, with the guides to the template
language, tag libraries in C++ and JavaScript, translation, threads,
errors, sandboxed rendering and the command-line tool.")

include(CPack)
