// SPDX-License-Identifier: MIT
// Tags that choose what to render: if, ifequal, ifnotequal, ifchanged.

#include "condition_p.h"
#include "tags_p.h"
#include "values_p.h"

#include <torvo/abstractnodefactory.h>
#include <torvo/exception.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/rendercontext.h>
#include <torvo/util.h>

#include <vector>

namespace Torvo::DefaultTags {

namespace {

// The words of a tag after its name.
QStringList argumentWords(QStringList words)
{
    if (!words.isEmpty())
        words.removeFirst();
    return words;
}

/*
 * {% if condition %}...{% elif condition %}...{% else %}...{% endif %}
 * Renders the body of the first branch whose condition is true; the else
 * branch has no condition.
 */
class IfNode : public Node
{
    Q_OBJECT
public:
    using Node::Node;

    void addBranch(std::unique_ptr<Condition> condition, const NodeList &body)
    {
        // Room for an if and an else at once, the usual pair.
        if (m_branches.empty())
            m_branches.reserve(2);
        m_branches.push_back({std::move(condition), body});
    }

    void render(OutputStream *stream, Context *c) const override
    {
        for (const Branch &branch : m_branches) {
            if (!branch.condition || branch.condition->isTrue(c)) {
                branch.body.render(stream, c);
                return;
            }
        }
    }

private:
    struct Branch
    {
        std::unique_ptr<Condition> condition;
        NodeList body;
    };
    std::vector<Branch> m_branches;
};

class IfFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        static const QStringList closers {QStringLiteral("elif"), QStringLiteral("else"),
                                          QStringLiteral("endif")};
        auto node = std::make_unique<IfNode>();
        std::unique_ptr<Condition> condition
                = Condition::parse(argumentWords(smartSplit(tagContent)), p);
        node->addBranch(std::move(condition), p->parse(node.get(), closers));
        Token token = p->takeNextToken();

        while (Parser::tagName(token.content) == QLatin1String("elif")) {
            condition = Condition::parse(argumentWords(smartSplit(token.content)), p);
            node->addBranch(std::move(condition), p->parse(node.get(), closers));
            token = p->takeNextToken();
        }

        if (token.content == QLatin1String("else")) {
            node->addBranch(nullptr, p->parse(node.get(), QStringLiteral("endif")));
            token = p->takeNextToken();
        }

        if (token.content != QLatin1String("endif")) {
            // The message counts the line from 0; the error itself is placed.
            Exception e(SyntaxError, QStringLiteral("Malformed template tag at line %1: \"%2\"")
                                             .arg(QString::number(token.lineNumber), token.content));
            e.setDescription(QStringLiteral("Malformed template tag: \"%1\"").arg(token.content));
            e.setLocation(p->sourceLocation(token));
            throw e;
        }
        return node.release();
    }
};

/*
 * {% ifequal a b %}...{% else %}...{% endifequal %}, and ifnotequal: the
 * first body when the two values are equal (not equal), else the second.
 */
class IfEqualNode : public Node
{
    Q_OBJECT
public:
    IfEqualNode(const Argument &left, const Argument &right, bool negate)
        : m_left(left)
        , m_right(right)
        , m_negate(negate)
    {
    }

    void setBodies(const NodeList &ifTrue, const NodeList &ifFalse)
    {
        m_ifTrue = ifTrue;
        m_ifFalse = ifFalse;
    }

    void render(OutputStream *stream, Context *c) const override
    {
        const QVariant left = m_left.resolve(c);
        const bool equal = equalValues(left, m_right.resolve(c));
        (equal != m_negate ? m_ifTrue : m_ifFalse).render(stream, c);
    }

private:
    Argument m_left;
    Argument m_right;
    bool m_negate;
    NodeList m_ifTrue;
    NodeList m_ifFalse;
};

class IfEqualFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    explicit IfEqualFactory(bool negate)
        : m_negate(negate)
    {
    }

    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = smartSplit(tagContent);
        if (words.size() != 3)
            throwSyntaxError(QStringLiteral("'%1' takes two arguments").arg(words.first()));
        const QString endTag = QStringLiteral("end") + words.first();

        auto node = std::make_unique<IfEqualNode>(argument(words.at(1), p, Missing::None),
                                                  argument(words.at(2), p, Missing::None),
                                                  m_negate);
        const NodeList ifTrue = p->parse(node.get(), {QStringLiteral("else"), endTag});
        NodeList ifFalse;
        if (p->takeNextToken().content == QLatin1String("else")) {
            ifFalse = p->parse(node.get(), endTag);
            p->removeNextToken();
        }
        node->setBodies(ifTrue, ifFalse);
        return node.release();
    }

private:
    bool m_negate;
};

/*
 * {% ifchanged [value...] %}...{% else %}...{% endifchanged %}
 * Renders its body when the values (without values: the body's own output)
 * differ from those of its previous render, else the else branch.
 *
 * Inside a for loop the memory belongs to the current run of the innermost
 * loop, so it starts afresh each time that loop starts, and templates
 * included in the loop share it, as in Django; outside loops it lasts the
 * render of its template and is kept in the render context.
 */
class IfChangedNode : public Node
{
    Q_OBJECT
public:
    explicit IfChangedNode(const QList<Argument> &values)
        : m_values(values)
    {
    }

    void setBodies(const NodeList &ifChanged, const NodeList &ifUnchanged)
    {
        m_ifChanged = ifChanged;
        m_ifUnchanged = ifUnchanged;
    }

    void render(OutputStream *stream, Context *c) const override
    {
        QString output;
        QVariant current;
        if (m_values.isEmpty()) {
            output = renderToString(m_ifChanged, stream, c);
            current = output;
        } else {
            QVariantList values;
            values.reserve(m_values.size());
            for (const Argument &value : m_values)
                values.append(value.resolve(c));
            current = values;
        }

        // Rendering may add entries where the memory is kept, so it is
        // fetched only now and assigned at once.
        QVariant &memory = memoryIn(c);
        const bool changed = !memory.isValid() || !sameValues(memory, current);
        if (changed) {
            memory = current;
            if (m_values.isEmpty())
                *stream << output;
            else
                m_ifChanged.render(stream, c);
        } else {
            m_ifUnchanged.render(stream, c);
        }
    }

private:
    QVariant &memoryIn(Context *c) const
    {
        const QVariant loop = c->lookup(QStringLiteral("forloop"));
        if (loop.typeId() == qMetaTypeId<ForLoopHandle>()) {
            if (const std::shared_ptr<ForLoop> record = loop.value<ForLoopHandle>().loop)
                return record->memories[this];
        }
        return c->renderContext()->data(this);
    }

    static bool sameValues(const QVariant &left, const QVariant &right)
    {
        if (left.typeId() != QMetaType::QVariantList || right.typeId() != QMetaType::QVariantList)
            return equalValues(left, right);
        const QVariantList l = left.toList();
        const QVariantList r = right.toList();
        if (l.size() != r.size())
            return false;
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (!equalValues(l.at(i), r.at(i)))
                return false;
        }
        return true;
    }

    QList<Argument> m_values;
    NodeList m_ifChanged;
    NodeList m_ifUnchanged;
};

class IfChangedFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        static const QString endTag = QStringLiteral("endifchanged");
        auto node = std::make_unique<IfChangedNode>(
                argumentList(argumentWords(smartSplit(tagContent)), p, Missing::None));
        const NodeList ifChanged = p->parse(node.get(), {QStringLiteral("else"), endTag});
        NodeList ifUnchanged;
        if (p->takeNextToken().content == QLatin1String("else")) {
            ifUnchanged = p->parse(node.get(), endTag);
            p->removeNextToken();
        }
        node->setBodies(ifChanged, ifUnchanged);
        return node.release();
    }
};

} // namespace

void addConditionTags(FactoryHash &factories)
{
    factories.insert(QStringLiteral("if"), new IfFactory);
    factories.insert(QStringLiteral("ifequal"), new IfEqualFactory(false));
    factories.insert(QStringLiteral("ifnotequal"), new IfEqualFactory(true));
    factories.insert(QStringLiteral("ifchanged"), new IfChangedFactory);
}

} // namespace Torvo::DefaultTags

#include "conditiontags.moc"
