// SPDX-License-Identifier: MIT
#include "writtentext.h"

#include <torvo/node.h>
#include <torvo/outputstream.h>

#include <QtCore/qtextstream.h>

#include <typeinfo>

namespace Torvo::PluginSupport {

QString writtenText(const OutputStream *stream, const std::function<void(OutputStream *)> &write)
{
    QString text;
    // A stream of the base class writes straight into the string, with no
    // text stream between; other kinds clone themselves, so that they keep
    // their escaping.
    if (typeid(*stream) == typeid(OutputStream)) {
        OutputStream into(&text);
        write(&into);
        return text;
    }
    QTextStream textStream(&text);
    const QSharedPointer<OutputStream> into = stream->clone(&textStream);
    write(into.data());
    textStream.flush();
    return text;
}

QString renderToString(const NodeList &nodes, const OutputStream *stream, Context *c)
{
    return writtenText(stream, [&nodes, c](OutputStream *into) { nodes.render(into, c); });
}

} // namespace Torvo::PluginSupport
