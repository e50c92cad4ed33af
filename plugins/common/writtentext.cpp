// SPDX-License-Identifier: MIT
#include "writtentext.h"

#include <torvo/outputstream.h>

#include <QtCore/qtextstream.h>

namespace Torvo::PluginSupport {

QString writtenText(const OutputStream *stream, const std::function<void(OutputStream *)> &write)
{
    QString text;
    QTextStream textStream(&text);
    const QSharedPointer<OutputStream> into = stream->clone(&textStream);
    write(into.data());
    textStream.flush();
    return text;
}

} // namespace Torvo::PluginSupport
