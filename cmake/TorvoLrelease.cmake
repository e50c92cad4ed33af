# lrelease of Qt's Linguist tools, for the catalogs that the tests and the
# fuzz targets compile from .ts files: TORVO_LRELEASE (a target or a path),
# and torvo_compile_catalog().
if(NOT DEFINED TORVO_LRELEASE OR NOT TORVO_LRELEASE)
    find_package(Qt6 QUIET OPTIONAL_COMPONENTS LinguistTools)
    if(TARGET Qt6::lrelease)
        set(TORVO_LRELEASE Qt6::lrelease)
    else()
        find_program(TORVO_LRELEASE NAMES lrelease lrelease-qt6
            HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
            PATHS /usr/lib/qt6/bin /usr/lib/qt6/libexec)
        if(NOT TORVO_LRELEASE)
            message(FATAL_ERROR "lrelease of the Qt 6 Linguist tools was not found; the tests "
                "and the fuzz targets build their translation catalogs with it. Install it "
                "(Debian: qt6-l10n-tools) or set TORVO_LRELEASE to its path.")
        endif()
    endif()
endif()

# torvo_compile_catalog(<source .ts> <output .qm>): a build rule that
# compiles the catalog; depend on the output to have it built.
function(torvo_compile_catalog source catalog)
    get_filename_component(catalog_dir ${catalog} DIRECTORY)
    file(RELATIVE_PATH shown ${PROJECT_BINARY_DIR} ${catalog})
    add_custom_command(OUTPUT ${catalog}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${catalog_dir}
        COMMAND ${TORVO_LRELEASE} -silent ${source} -qm ${catalog}
        DEPENDS ${source}
        COMMENT "Compiling translation catalog ${shown}"
        VERBATIM)
endfunction()
