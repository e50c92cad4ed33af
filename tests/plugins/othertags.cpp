// SPDX-License-Identifier: MIT
// A second tag library that defines a tag and a filter the first one also
// has, to show which library wins.

#include <torvo/abstractnodefactory.h>
#include <torvo/filter.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/taglibraryinterface.h>

using namespace Torvo;

namespace {

// Writes the fixed text "other" wherever its tag appears and ignores the context, so the output
// shows that this library's factory built the node.
class OtherNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void render(OutputStream *stream, Context *) const override { *stream << QStringLiteral("other"); }
};

class OtherFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    // The tag's content and the parser are ignored; the tag takes no body and no arguments.
    Node *getNode(const QString &, Parser *) const override { return new OtherNode; }
};

class OtherFilter : public Filter
{
public:
    // Input, argument and auto-escaping are all ignored, so the result never depends on the value
    // filtered.
    QVariant apply(const QVariant &, const QVariant &, bool) const override
    {
        return QStringLiteral("other");
    }
};

} // namespace

class OtherTagsLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
public:
    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        // "count" is also a tag of the test tag library, so its output tells which library won;
        // "other" exists only here.
        return {{QStringLiteral("count"), new OtherFactory},
                {QStringLiteral("other"), new OtherFactory}};
    }

    QHash<QString, Filter *> filters(const QString &) override
    {
        // "upper" clashes with the test library's filter of that name.
        return {{QStringLiteral("upper"), new OtherFilter}};
    }
};

#include "othertags.moc"
