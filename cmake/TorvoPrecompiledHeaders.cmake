# Precompiled Qt headers: most of a translation unit's compile time goes into
# parsing QtCore, so the library, the plugins and the tool each parse the
# Qt headers they share once, into a precompiled header of their own. A
# change to one source file still recompiles that file only.
#
# ccache does not cache compilations that use a precompiled header (unless
# its sloppiness is set for it), so with ccache as the compiler launcher the
# option defaults to OFF: ccache makes repeated builds fast then.

if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(TORVO_PCH_DEFAULT OFF)
else()
    set(TORVO_PCH_DEFAULT ON)
endif()
option(TORVO_PRECOMPILE_HEADERS "Precompile the Qt headers of each target" ${TORVO_PCH_DEFAULT})

# torvo_precompile_qt_headers(<target>): the QtCore headers that most of
# the project's sources include.
function(torvo_precompile_qt_headers target)
    if(NOT TORVO_PRECOMPILE_HEADERS)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE
        <QtCore/qhash.h>
        <QtCore/qlist.h>
        <QtCore/qobject.h>
        <QtCore/qregularexpression.h>
        <QtCore/qsharedpointer.h>
        <QtCore/qstring.h>
        <QtCore/qstringlist.h>
        <QtCore/qvariant.h>)
endfunction()
