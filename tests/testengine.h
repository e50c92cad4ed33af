// SPDX-License-Identifier: MIT
#ifndef TORVO_TESTS_TESTENGINE_H
#define TORVO_TESTS_TESTENGINE_H

// An engine that finds the test tag libraries and opens only those named,
// and a shorthand for compiling and rendering a template with it.

#include <torvo/context.h>
#include <torvo/engine.h>
#include <torvo/template.h>

#include <QtCore/qstringlist.h>

inline void useTestLibraries(Torvo::Engine &engine,
                             const QStringList &libraries = {QStringLiteral("torvo_testtags")})
{
    engine.setPluginPaths({QStringLiteral(TORVO_TEST_PLUGIN_PATH)});
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    for (const QString &name : libraries)
        engine.addDefaultLibrary(name);
}

#endif // TORVO_TESTS_TESTENGINE_H
