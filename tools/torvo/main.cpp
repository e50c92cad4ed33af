// SPDX-License-Identifier: MIT
// torvo: renders and checks templates from the shell.

#include "torvotool.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qloggingcategory.h>

int main(int argc, char *argv[])
{
    // Tag-library plugins become children of the application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVO_VERSION));

    // A template logs each error it catches; the tool reports the error
    // itself, with its place.
    QLoggingCategory::setFilterRules(QStringLiteral("vx.torvo.warning=false"));

    return TorvoTool::run(QCoreApplication::arguments());
}
