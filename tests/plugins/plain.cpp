// SPDX-License-Identifier: MIT
// A Qt plugin that is not a tag library.

#include <QtCore/qobject.h>
#include <QtCore/qplugin.h>

class PlainPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.torvo.Tests.PlainPlugin/1.0")
};

#include "plain.moc"
