// SPDX-License-Identifier: MIT
// A tag library with one tag and one filter, loaded into a template with
// {% load example_tags %}:
//
//     {% repeat 3 %}ha{% endrepeat %}   hahaha
//     {{ "hello"|shout }}               HELLO!

#include <torvo/abstractnodefactory.h>
#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/node.h>
#include <torvo/parser.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/util.h>

#include <memory>

namespace {

// Renders its body a fixed number of times.
class RepeatNode : public Torvo::Node
{
    Q_OBJECT
public:
    explicit RepeatNode(int count)
        : m_count(count)
    {
    }

    void setBody(const Torvo::NodeList &body) { m_body = body; }

    void render(Torvo::OutputStream *stream, Torvo::Context *c) const override
    {
        for (int i = 0; i < m_count; ++i)
            m_body.render(stream, c);
    }

private:
    int m_count;
    Torvo::NodeList m_body;
};

// {% repeat N %}...{% endrepeat %}: the factory reads the tag's arguments,
// parses the body up to the closing tag and drops that tag.
class RepeatFactory : public Torvo::AbstractNodeFactory
{
    Q_OBJECT
public:
    Torvo::Node *getNode(const QString &tagContent, Torvo::Parser *p) const override
    {
        const QStringList parts = smartSplit(tagContent); // "repeat", "3"
        bool isNumber = false;
        const int count = parts.value(1).toInt(&isNumber);
        if (parts.size() != 2 || !isNumber || count < 0)
            throw Torvo::Exception(Torvo::SyntaxError,
                                   QStringLiteral("repeat takes one count, not: %1")
                                           .arg(tagContent));
        // Held until returned, so that an error in the body does not leak it.
        auto node = std::make_unique<RepeatNode>(count);
        node->setBody(p->parse(node.get(), QStringLiteral("endrepeat")));
        p->removeNextToken();
        return node.release();
    }
};

// {{ text|shout }}: the text in capitals with an exclamation mark. The
// filter adds no markup, so it declares itself safe: the filter expression
// then keeps safe text safe, and unsafe text stays unsafe and is escaped.
class ShoutFilter : public Torvo::Filter
{
public:
    QVariant apply(const QVariant &input, const QVariant &, bool) const override
    {
        const QString text = Torvo::getSafeString(input).nested();
        return QString(text.toUpper() + QLatin1Char('!'));
    }

    bool isSafe() const override { return true; }
    // {{ text|shout:"x" }} fails to compile.
    ArgumentUse argumentUse() const override { return ArgumentUse::Never; }
};

} // namespace

// The plugin's root object: each call hands out new objects, which the
// caller owns.
class ExampleTags : public QObject, public Torvo::TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)

public:
    QHash<QString, Torvo::AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        return {{QStringLiteral("repeat"), new RepeatFactory}};
    }

    QHash<QString, Torvo::Filter *> filters(const QString &) override
    {
        return {{QStringLiteral("shout"), new ShoutFilter}};
    }
};

#include "exampletags.moc"
