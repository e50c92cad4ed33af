// SPDX-License-Identifier: MIT
// A tag library for the tests of the parser, the nodes and filter
// expressions: tags and filters that expose what the library does with them.

#include <torvo/abstractnodefactory.h>
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/rendercontext.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/template.h>
#include <torvo/util.h>

#include <limits>

using namespace Torvo;

namespace {

// {% wrap %}body{% endwrap %}: writes the body between brackets.
class WrapNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void setBody(const NodeList &body) { m_body = body; }
    void render(OutputStream *stream, Context *c) const override
    {
        *stream << QStringLiteral("[");
        m_body.render(stream, c);
        *stream << QStringLiteral("]");
    }

private:
    NodeList m_body;
};

class WrapFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    // The node is held until it is returned, so that an error in its body
    // does not leak it.
    Node *getNode(const QString &, Parser *p) const override
    {
        auto node = std::make_unique<WrapNode>();
        node->setBody(p->parse(node.get(), QStringLiteral("endwrap")));
        p->removeNextToken();
        return node.release();
    }
};

// {% cond %}a{% else %}b{% endcond %}: renders only its first branch; its
// body is parsed up to two closing tags.
class CondFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        auto node = std::make_unique<WrapNode>();
        node->setBody(p->parse(node.get(), {QStringLiteral("else"), QStringLiteral("endcond")}));
        if (p->takeNextToken().content == QLatin1String("else")) {
            p->parse(node.get(), QStringLiteral("endcond"));
            p->removeNextToken();
        }
        return node.release();
    }
};

// {% ifset expr %}body{% endifset %}: renders the body when the expression
// has a value, so that a template can include itself until it has not.
class IfSetNode : public Node
{
    Q_OBJECT
public:
    explicit IfSetNode(const FilterExpression &expression)
        : m_expression(expression)
    {
    }
    void setBody(const NodeList &body) { m_body = body; }
    void render(OutputStream *stream, Context *c) const override
    {
        if (m_expression.resolve(c).isValid())
            m_body.render(stream, c);
    }

private:
    FilterExpression m_expression;
    NodeList m_body;
};

class IfSetFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        auto node = std::make_unique<IfSetNode>(
                FilterExpression(tagContent.section(QLatin1Char(' '), 1), p));
        node->setBody(p->parse(node.get(), QStringLiteral("endifset")));
        p->removeNextToken();
        return node.release();
    }
};

// {% repeat n %}body{% endrepeat %}: renders the body n times, with i set
// to 0, 1, ... in a scope of its own.
class RepeatNode : public Node
{
    Q_OBJECT
public:
    explicit RepeatNode(int count)
        : m_count(count)
    {
    }
    void setBody(const NodeList &body) { m_body = body; }
    void render(OutputStream *stream, Context *c) const override
    {
        c->push();
        for (int i = 0; i < m_count; ++i) {
            c->insert(QStringLiteral("i"), i);
            m_body.render(stream, c);
        }
        c->pop();
    }

private:
    int m_count;
    NodeList m_body;
};

class RepeatFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        auto node = std::make_unique<RepeatNode>(tagContent.section(QLatin1Char(' '), 1).toInt());
        node->setBody(p->parse(node.get(), QStringLiteral("endrepeat")));
        p->removeNextToken();
        return node.release();
    }
};

// {% echo expr... %}: resolves each argument and writes the values with the
// library's own value output, separated by bars.
class EchoNode : public Node
{
    Q_OBJECT
public:
    EchoNode(const QList<FilterExpression> &expressions)
        : m_expressions(expressions)
    {
    }
    void render(OutputStream *stream, Context *c) const override
    {
        for (qsizetype i = 0; i < m_expressions.size(); ++i) {
            if (i > 0)
                *stream << QStringLiteral("|");
            streamValueInContext(stream, m_expressions.at(i).resolve(c), c);
        }
    }

private:
    QList<FilterExpression> m_expressions;
};

class EchoFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        QStringList parts = smartSplit(tagContent);
        parts.removeFirst();
        return new EchoNode(getFilterExpressionList(parts, p));
    }
};

// {% lead %}: a node that must come first in its list.
class LeadNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    bool requiresLeadingPosition() const override { return true; }
    void render(OutputStream *stream, Context *) const override { *stream << QStringLiteral("lead"); }
};

class LeadFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override { return new LeadNode; }
};

class NullFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override { return nullptr; }
};

// {% throw %} fails to compile; {% fail %} fails while it renders.
class ThrowFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *) const override
    {
        throw Exception(SyntaxError, QStringLiteral("bad tag: %1").arg(tagContent));
    }
};

class FailNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void render(OutputStream *stream, Context *) const override
    {
        *stream << QStringLiteral("partial");
        throw Exception(InvalidBlockTagError, QStringLiteral("render failed"));
    }
};

class FailFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override { return new FailNode; }
};

// A text longer than any that can be allocated: Qt refuses it with
// std::bad_alloc, as it does an allocation that memory cannot hold.
QString hoard()
{
    return QString(std::numeric_limits<qsizetype>::max(), Qt::Uninitialized);
}

// {% hoard %} and {{ x|hoard }} build such a text while they render.
class HoardNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void render(OutputStream *stream, Context *) const override
    {
        *stream << QStringLiteral("partial");
        *stream << hoard();
    }
};

class HoardFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override { return new HoardNode; }
};

// {% skip %}...{% endskip %}: drops its body unparsed.
class SkipFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        p->skipPast(QStringLiteral("endskip"));
        return new WrapNode;
    }
};

// {% load name %}: opens another library for the rest of the template.
class LoadFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        p->loadLib(tagContent.section(QLatin1Char(' '), 1));
        return new WrapNode;
    }
};

// {% count %}: counts its renders within one template render.
class CountNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;
    void render(OutputStream *stream, Context *c) const override
    {
        QVariant &count = c->renderContext()->data(this);
        count = count.toInt() + 1;
        *stream << QString::number(count.toInt());
    }
};

class CountFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *) const override { return new CountNode; }
};

class UpperFilter : public Filter
{
public:
    QVariant apply(const QVariant &input, const QVariant &, bool) const override
    {
        return getSafeString(input).nested().toUpper().nested();
    }
};

class SafeUpperFilter : public UpperFilter
{
public:
    bool isSafe() const override { return true; }
};

// Describes its argument: kind, text and safety.
class ArgFilter : public Filter
{
public:
    QVariant apply(const QVariant &, const QVariant &argument, bool) const override
    {
        if (!argument.isValid())
            return QStringLiteral("none");
        if (argument.typeId() == qMetaTypeId<SafeString>()) {
            const SafeString s = argument.value<SafeString>();
            return QStringLiteral("%1:%2").arg(s.nested(), s.isSafe() ? QStringLiteral("safe")
                                                                      : QStringLiteral("unsafe"));
        }
        return QStringLiteral("%1:%2").arg(QLatin1String(argument.typeName()), argument.toString());
    }
};

// ArgFilter declaring how it takes its argument, for the parser to check.
template<Filter::ArgumentUse use>
class DeclaredArgFilter : public ArgFilter
{
public:
    ArgumentUse argumentUse() const override { return use; }
};

// Reports whether it saw a context and the auto-escaping switch.
class ProbeFilter : public Filter
{
public:
    QVariant apply(const QVariant &, const QVariant &, bool autoescape) const override
    {
        return QStringLiteral("context:%1 autoescape:%2")
                .arg(context() ? QStringLiteral("yes") : QStringLiteral("no"),
                     autoescape ? QStringLiteral("on") : QStringLiteral("off"));
    }
};

// Escapes through the stream; the result keeps the input's safety.
class EscapeFilter : public Filter
{
public:
    QVariant apply(const QVariant &input, const QVariant &, bool) const override
    {
        return QVariant::fromValue(escape(getSafeString(input)));
    }
};

/*
 * Reports what it sees of its own call, "context" or "none" and its
 * escaping of "<", before and after the calls it makes meanwhile: to the
 * slot reached() of the object that the context holds as "gate", and a
 * render, with the same context, of the template it holds as "inner",
 * whose output comes between the two reports.
 */
class WitnessFilter : public Filter
{
public:
    QVariant apply(const QVariant &, const QVariant &, bool) const override
    {
        const QString before = seen();
        if (auto *gate = context()->lookup(QStringLiteral("gate")).value<QObject *>())
            QMetaObject::invokeMethod(gate, "reached", Qt::DirectConnection);
        QString inner;
        if (const auto t = context()->lookup(QStringLiteral("inner")).value<Template>())
            inner = t->render(context());
        return QStringList{before, inner, seen()}.join(QLatin1Char('|'));
    }

private:
    QString seen() const
    {
        return (context() ? QStringLiteral("context ") : QStringLiteral("none "))
                + escape(QStringLiteral("<")).nested();
    }
};

class FiveFilter : public Filter
{
public:
    QVariant apply(const QVariant &, const QVariant &, bool) const override { return 5; }
};

class HoardFilter : public Filter
{
public:
    QVariant apply(const QVariant &, const QVariant &, bool) const override { return hoard(); }
};

class BoomFilter : public Filter
{
public:
    QVariant apply(const QVariant &, const QVariant &, bool) const override
    {
        throw Exception(SyntaxError, QStringLiteral("boom"));
    }
};

} // namespace

class TestTagsLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
public:
    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        return {{QStringLiteral("wrap"), new WrapFactory},
                {QStringLiteral("cond"), new CondFactory},
                {QStringLiteral("echo"), new EchoFactory},
                {QStringLiteral("lead"), new LeadFactory},
                {QStringLiteral("null"), new NullFactory},
                {QStringLiteral("throw"), new ThrowFactory},
                {QStringLiteral("fail"), new FailFactory},
                {QStringLiteral("hoard"), new HoardFactory},
                {QStringLiteral("skip"), new SkipFactory},
                {QStringLiteral("load"), new LoadFactory},
                {QStringLiteral("count"), new CountFactory},
                {QStringLiteral("ifset"), new IfSetFactory},
                {QStringLiteral("repeat"), new RepeatFactory}};
    }

    QHash<QString, Filter *> filters(const QString &) override
    {
        return {{QStringLiteral("upper"), new UpperFilter},
                {QStringLiteral("safeupper"), new SafeUpperFilter},
                {QStringLiteral("arg"), new ArgFilter},
                {QStringLiteral("noarg"), new DeclaredArgFilter<Filter::ArgumentUse::Never>},
                {QStringLiteral("needarg"), new DeclaredArgFilter<Filter::ArgumentUse::Required>},
                {QStringLiteral("maybearg"), new DeclaredArgFilter<Filter::ArgumentUse::Optional>},
                {QStringLiteral("probe"), new ProbeFilter},
                {QStringLiteral("escape"), new EscapeFilter},
                {QStringLiteral("witness"), new WitnessFilter},
                {QStringLiteral("five"), new FiveFilter},
                {QStringLiteral("boom"), new BoomFilter},
                {QStringLiteral("hoard"), new HoardFilter}};
    }
};

#include "testtags.moc"
