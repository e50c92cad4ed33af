// SPDX-License-Identifier: MIT
// Tags for repetition: for, cycle, resetcycle, regroup.

#include "tags_p.h"
#include "values_p.h"

#include <compilestate.h>

#include <torvo/abstractnodefactory.h>
#include <torvo/exception.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/rendercontext.h>
#include <torvo/safestring.h>
#include <torvo/textnode.h>
#include <torvo/util.h>
#include <torvo/variablenode.h>

#include <QtCore/qpointer.h>

#include <vector>

namespace Torvo::DefaultTags {

namespace {

/*
 * Whether a loop's body may read `forloop`: false only for a body of text
 * and of variables that write one plain name other than forloop, without
 * filters. Tags, filters and dotted names may run code that reads the
 * context (a tag's own lookups, a filter's context(), block.super), so any
 * of them counts as reading it.
 */
bool bodyMayReadLoopRecord(const NodeList &body)
{
    for (const Node *node : body) {
        if (node->metaObject() == &TextNode::staticMetaObject)
            continue;
        if (node->metaObject() != &VariableNode::staticMetaObject)
            return true;
        const FilterExpression &expression
                = static_cast<const VariableNode *>(node)->filterExpression();
        const Variable variable = expression.variable();
        const QStringList names = variable.lookups();
        if (expression.hasFilters() || !variable.isValid() || variable.isLocalized()
            || names.size() > 1 || (!names.isEmpty() && names.constFirst() == forLoopName()))
            return true;
    }
    return false;
}

/*
 * {{ forloop.counter }} and the record's other attributes, written straight
 * from the loop's record. It stands in the loop's body for the variable
 * node that it was made from, which renders instead whenever `forloop` is
 * not a record (a value that a with tag or the caller stored under that
 * name), so the output is the variable's in every case.
 */
class LoopFieldNode : public Node
{
    Q_OBJECT
public:
    LoopFieldNode(VariableNode *variable, ForLoopField field, QObject *parent)
        : Node(parent)
        , m_variable(variable)
        , m_field(field)
    {
        setSourceLocation(variable->sourceLocation());
        variable->setParent(this);
    }

    void render(OutputStream *stream, Context *c) const override
    {
        if (const QVariant record = c->lookup(forLoopName()); const ForLoop *loop = forLoopOf(record))
            streamValueInContext(stream, loop->field(m_field), c);
        else
            m_variable->render(stream, c);
    }

    /// The attribute that the variable node writes, when it writes one of
    /// the record's attributes as it is: no filters, no localization.
    static std::optional<ForLoopField> fieldOf(const Node *node)
    {
        if (node->metaObject() != &VariableNode::staticMetaObject)
            return std::nullopt;
        const FilterExpression &expression
                = static_cast<const VariableNode *>(node)->filterExpression();
        const Variable variable = expression.variable();
        const QStringList names = variable.lookups();
        if (expression.hasFilters() || variable.isLocalized() || names.size() != 2
            || names.constFirst() != forLoopName())
            return std::nullopt;
        return forLoopField(names.constLast());
    }

private:
    const VariableNode *m_variable;
    ForLoopField m_field;
};

/*
 * {% for x in values [reversed] %}...{% empty %}...{% endfor %}
 * {% for a, b in pairs %}...{% endfor %}
 *
 * Renders its body once for each item of the values (see iterationValues),
 * in a scope of its own that holds the loop variables and `forloop`; the
 * empty branch renders, in that scope, when there are no items. With more
 * than one loop variable each item is unpacked into them, and must have as
 * many elements as there are variables.
 *
 * The scope and the `forloop` record are made once per run and updated in
 * place on every iteration: the record's counter and one insertion per loop
 * variable, which replaces the previous value without allocating. A single
 * loop variable is a binding that the context reads in place: moving it to
 * the next item of the list of values, which lasts as long as the scope,
 * involves neither a copy nor a call. Unpacked variables get a scope of
 * each iteration's own, as in Django, so what the body stores beside them
 * ends with the iteration. A body that cannot read `forloop` (see
 * bodyMayReadLoopRecord) runs without the record: an inner loop over the
 * cells of a table row then costs no allocation and no lookup per run.
 * In a body that reads it, «{{ forloop.counter }}» and the like are written
 * by a LoopFieldNode, and tag arguments such as «forloop.last» read the
 * record's fields without the general lookup of an attribute (Argument).
 */
class ForNode : public Node
{
    Q_OBJECT
public:
    ForNode(const QStringList &loopVariables, const Argument &values, bool reversed)
        : m_loopVariables(loopVariables)
        , m_values(values)
        , m_reversed(reversed)
    {
    }

    void setBodies(const NodeList &loop, const NodeList &empty)
    {
        m_loopReadsRecord = bodyMayReadLoopRecord(loop);
        m_loop = m_loopReadsRecord ? withLoopFieldNodes(loop) : loop;
        m_empty = empty;
    }

    void render(OutputStream *stream, Context *c) const override
    {
        // The record of the run and the bindings outlive the scope, which
        // reads them until it is popped.
        QVariant record;
        Context::Binding forloop;
        Context::Binding current;
        QVariant parentLoop = m_loopReadsRecord ? c->lookup(forLoopName()) : QVariant();
        ScopeGuard scope(c);
        QVariant held;
        QVariantList converted;
        const QVariantList &values = loopItems(m_values, c, &held, &converted);
        if (values.isEmpty()) {
            m_empty.render(stream, c);
            return;
        }

        ForLoop *loop = nullptr;
        if (m_loopReadsRecord) {
            loop = newRecord(&record);
            loop->length = values.size();
            loop->parentloop = parentLoop.isValid() ? std::move(parentLoop)
                                                    : QVariant(QVariantHash());
            forloop.value = &record;
            c->bind(forLoopName(), &forloop);
        }

        // The passes count against a sandbox's budget all at once; each
        // rendering of the body checks the time.
        const qsizetype count = values.size();
        c->countLoopPass(count);
        for (qsizetype i = 0; i < count; ++i) {
            if (loop)
                loop->counter0 = i;
            const QVariant &item = values.at(m_reversed ? count - 1 - i : i);
            if (m_loopVariables.size() == 1) {
                current.value = &item;
                // Bound once a run, unless a tag of the body stored
                // another value under the name.
                if (!current.bound)
                    c->bind(m_loopVariables.first(), &current);
                m_loop.render(stream, c);
            } else {
                ScopeGuard iteration(c);
                unpack(item, c);
                m_loop.render(stream, c);
            }
        }
    }

private:
    // The body with a LoopFieldNode in place of each variable node of its
    // own that writes an attribute of the record.
    NodeList withLoopFieldNodes(const NodeList &body)
    {
        NodeList nodes;
        for (Node *node : body) {
            if (const std::optional<ForLoopField> field = LoopFieldNode::fieldOf(node))
                node = new LoopFieldNode(static_cast<VariableNode *>(node), *field, this);
            nodes.append(node);
        }
        return nodes;
    }

    // A new record in a variant of its own, made in place: setting up a run
    // counts no references.
    static ForLoop *newRecord(QVariant *record)
    {
        *record = QVariant::fromValue(ForLoopHandle{});
        auto *handle = static_cast<ForLoopHandle *>(record->data());
        handle->loop = std::make_shared<ForLoop>();
        return handle->loop.get();
    }

    void unpack(const QVariant &item, Context *c) const
    {
        if (item.typeId() == QMetaType::QVariantList) {
            assign(*static_cast<const QVariantList *>(item.constData()), c);
            return;
        }
        if (!isIterable(item))
            throwUnpackError(1);
        assign(iterationValues(item), c);
    }

    void assign(const QVariantList &elements, Context *c) const
    {
        if (elements.size() != m_loopVariables.size())
            throwUnpackError(elements.size());
        for (qsizetype i = 0; i < elements.size(); ++i)
            c->insert(m_loopVariables.at(i), elements.at(i));
    }

    [[noreturn]] void throwUnpackError(qsizetype got) const
    {
        throw Exception(SyntaxError,
                        QStringLiteral("Need %1 values to unpack in for loop; got %2.")
                                .arg(m_loopVariables.size())
                                .arg(got));
    }

    QStringList m_loopVariables;
    Argument m_values;
    bool m_reversed;
    NodeList m_loop;
    NodeList m_empty;
    bool m_loopReadsRecord = true;
};

/*
 * The names of «for a, b in ...»: the words between for and in, joined by
 * spaces and split at each comma together with the spaces around it.
 */
QStringList loopVariableNames(const QStringList &words, qsizetype inIndex)
{
    // One word without a comma, as in most loops, is the one name.
    if (inIndex == 2 && !words.at(1).contains(QLatin1Char(',')))
        return {words.at(1)};
    const QString joined = words.mid(1, inIndex - 1).join(QLatin1Char(' '));
    QStringList names;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = joined.indexOf(QLatin1Char(','), start);
        if (comma < 0) {
            names.append(start == 0 ? joined : joined.mid(start));
            return names;
        }
        qsizetype end = comma;
        while (end > start && joined.at(end - 1) == u' ')
            --end;
        names.append(joined.mid(start, end - start));
        start = comma + 1;
        while (start < joined.size() && joined.at(start) == u' ')
            ++start;
    }
}

class ForFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = smartSplit(tagContent);
        if (words.size() < 4)
            throwSyntaxError(QStringLiteral("'for' statements should have at least four words: %1")
                                     .arg(tagContent));

        const bool reversed = words.last() == QLatin1String("reversed");
        const qsizetype inIndex = words.size() - (reversed ? 3 : 2);
        if (words.at(inIndex) != QLatin1String("in"))
            throwSyntaxError(
                    QStringLiteral("'for' statements should use the format 'for x in y': %1")
                            .arg(tagContent));

        const QStringList loopVariables = loopVariableNames(words, inIndex);
        for (const QString &name : loopVariables) {
            if (name.isEmpty() || name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('"'))
                || name.contains(QLatin1Char('\'')) || name.contains(QLatin1Char('|')))
                throwSyntaxError(QStringLiteral("'for' tag received an invalid argument: %1")
                                         .arg(tagContent));
        }

        Argument values = argument(words.at(inIndex + 1), p, Missing::None);
        values.setStrict(p->strictVariables());
        auto node = std::make_unique<ForNode>(loopVariables, values, reversed);
        const QString endTag = QStringLiteral("endfor");
        static const QStringList bodyEnds{QStringLiteral("empty"), endTag};
        const NodeList loop = p->parse(node.get(), bodyEnds);
        NodeList empty;
        if (p->takeNextToken().content == QLatin1String("empty")) {
            empty = p->parse(node.get(), endTag);
            p->removeNextToken();
        }
        node->setBodies(loop, empty);
        return node.release();
    }
};

/*
 * {% cycle a b c [as name [silent]] %}
 * Each render writes the next of its values, starting again after the
 * last; its position is kept in the render context. With a name the value
 * is also stored under that name, in the scope that already has the name
 * (else the innermost), and later tags {% cycle name %} continue the same
 * cycle; silent suppresses the output.
 */
class CycleNode : public Node
{
    Q_OBJECT
public:
    CycleNode(const QList<Argument> &values, const QString &name, bool silent)
        : m_values(values)
        , m_name(name)
        , m_silent(silent)
    {
        m_safeTexts.reserve(m_values.size());
        for (const Argument &value : m_values)
            m_safeTexts.append(safeText(value));
    }

    void render(OutputStream *stream, Context *c) const override
    {
        const qsizetype current = advance(c);
        const Argument &argument = m_values.at(current);
        // A literal is written where it is kept; a safe string literal, the
        // usual cycle value, as its text.
        if (const QVariant *constant = argument.constant(); constant && m_name.isEmpty()) {
            if (m_silent)
                return;
            if (const QString &text = m_safeTexts.at(current); !text.isNull())
                *stream << text;
            else
                streamValueInContext(stream, *constant, c);
            return;
        }
        const QVariant value = argument.resolve(c);
        if (!m_name.isEmpty())
            c->insertUpward(m_name, value);
        if (!m_silent)
            streamValueInContext(stream, value, c);
    }

    /// Starts the cycle again from its first value.
    void reset(Context *c) const { c->renderContext()->data(this) = 0LL; }

private:
    // The index of the value to write now; moves the position on, which
    // value() and setValue() read and write in place once it is a number.
    qsizetype advance(Context *c) const
    {
        QVariant &position = c->renderContext()->data(this);
        const qsizetype current = position.value<qlonglong>() % m_values.size();
        position.setValue(static_cast<qlonglong>((current + 1) % m_values.size()));
        return current;
    }

    // The text of a literal safe string, written as it is whatever the
    // context's escaping (strings are not localized either); null for any
    // other value, and for the empty literal, which writes nothing either
    // way.
    static QString safeText(const Argument &value)
    {
        const QVariant *constant = value.constant();
        if (!constant || constant->typeId() != qMetaTypeId<SafeString>())
            return {};
        const auto &text = *static_cast<const SafeString *>(constant->constData());
        if (!text.isSafe() || text.needsEscape())
            return {};
        return text.nested();
    }

    QList<Argument> m_values;
    QList<QString> m_safeTexts;
    QString m_name;
    bool m_silent;
};

/// {% cycle name %}: the named cycle again, continuing its position.
class CycleReferenceNode : public Node
{
    Q_OBJECT
public:
    explicit CycleReferenceNode(CycleNode *cycle)
        : m_cycle(cycle)
    {
    }

    void render(OutputStream *stream, Context *c) const override
    {
        if (m_cycle)
            m_cycle->render(stream, c);
    }

private:
    QPointer<CycleNode> m_cycle;
};

/// {% resetcycle [name] %}: restarts the named cycle, or the last one
/// defined before this tag.
class ResetCycleNode : public Node
{
    Q_OBJECT
public:
    explicit ResetCycleNode(CycleNode *cycle)
        : m_cycle(cycle)
    {
    }

    void render(OutputStream *, Context *c) const override
    {
        if (m_cycle)
            m_cycle->reset(c);
    }

private:
    QPointer<CycleNode> m_cycle;
};

/*
 * The cycles of the template being compiled, for {% cycle name %} and
 * resetcycle: a state of the compile (PluginSupport::compileState).
 */
class CycleRegistry : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static CycleRegistry *of(Parser *p) { return PluginSupport::compileState<CycleRegistry>(p); }

    QHash<QString, QPointer<CycleNode>> named;
    QPointer<CycleNode> last;
};

class CycleFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        QStringList words = smartSplit(tagContent);
        if (words.size() < 2)
            throwSyntaxError(QStringLiteral("'cycle' tag requires at least two arguments"));

        CycleRegistry *registry = CycleRegistry::of(p);
        if (words.size() == 2) {
            const QString &name = words.at(1);
            if (registry->named.isEmpty())
                throwSyntaxError(QStringLiteral("No named cycles in template. '%1' is not defined")
                                         .arg(name));
            if (!registry->named.contains(name))
                throwSyntaxError(QStringLiteral("Named cycle '%1' does not exist").arg(name));
            return new CycleReferenceNode(registry->named.value(name));
        }

        bool named = false;
        bool silent = false;
        if (words.size() > 4) {
            if (words.at(words.size() - 3) == QLatin1String("as")) {
                if (words.last() != QLatin1String("silent"))
                    throwSyntaxError(QStringLiteral("Only 'silent' flag is allowed after cycle's "
                                                    "name, not '%1'.")
                                             .arg(words.last()));
                named = true;
                silent = true;
                words.removeLast();
            } else if (words.at(words.size() - 2) == QLatin1String("as")) {
                named = true;
            }
        }

        CycleNode *node = nullptr;
        if (named) {
            const QString name = words.last();
            node = new CycleNode(argumentList(words.mid(1, words.size() - 3), p), name, silent);
            registry->named.insert(name, node);
        } else {
            node = new CycleNode(argumentList(words.mid(1), p), QString(), false);
        }
        registry->last = node;
        return node;
    }
};

class ResetCycleFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = smartSplit(tagContent);
        if (words.size() > 2)
            throwSyntaxError(
                    QStringLiteral("'%1' tag accepts at most one argument.").arg(words.first()));

        const CycleRegistry *registry = CycleRegistry::of(p);
        if (words.size() == 2) {
            const QString &name = words.at(1);
            if (!registry->named.contains(name))
                throwSyntaxError(QStringLiteral("Named cycle '%1' does not exist.").arg(name));
            return new ResetCycleNode(registry->named.value(name));
        }
        if (!registry->last)
            throwSyntaxError(QStringLiteral("No cycles in template."));
        return new ResetCycleNode(registry->last);
    }
};

/*
 * {% regroup values by attribute as name %}
 * Stores under name the runs of consecutive items of values that share the
 * same attribute, as a list of GroupedResult (grouper, list). The attribute
 * is an expression on each item, read as «name.attribute» while the item
 * is stored under name. Missing values give an empty list.
 */
class RegroupNode : public Node
{
    Q_OBJECT
public:
    RegroupNode(const Argument &values, const FilterExpression &key, const QString &name)
        : m_values(values)
        , m_key(key)
        , m_name(name)
    {
    }

    void render(OutputStream *, Context *c) const override
    {
        const QVariant values = m_values.resolve(c);
        std::vector<GroupedResult> groups;
        if (values.isValid()) {
            for (const QVariant &item : iterationValues(values)) {
                c->insert(m_name, item);
                const QVariant key = m_key.resolve(c);
                if (groups.empty() || !equalValues(groups.back().grouper, key))
                    groups.push_back({key, {}});
                groups.back().list.append(item);
            }
        }
        QVariantList result;
        result.reserve(static_cast<qsizetype>(groups.size()));
        for (const GroupedResult &group : groups)
            result.append(QVariant::fromValue(group));
        c->insert(m_name, result);
    }

private:
    Argument m_values;
    FilterExpression m_key;
    QString m_name;
};

class RegroupFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const QStringList words = smartSplit(tagContent);
        if (words.size() != 6)
            throwSyntaxError(QStringLiteral("'regroup' tag takes five arguments"));
        const Argument values = argument(words.at(1), p, Missing::None);
        if (words.at(2) != QLatin1String("by"))
            throwSyntaxError(QStringLiteral("second argument to 'regroup' tag must be 'by'"));
        if (words.at(4) != QLatin1String("as"))
            throwSyntaxError(QStringLiteral("next-to-last argument to 'regroup' tag must be 'as'"));
        const QString &name = words.at(5);
        FilterExpression key(name + QLatin1Char('.') + words.at(3), p);
        key.setMissingAsNone(true);
        return new RegroupNode(values, key, name);
    }
};

} // namespace

void addLoopTags(FactoryHash &factories)
{
    factories.insert(QStringLiteral("for"), new ForFactory);
    factories.insert(QStringLiteral("cycle"), new CycleFactory);
    factories.insert(QStringLiteral("resetcycle"), new ResetCycleFactory);
    factories.insert(QStringLiteral("regroup"), new RegroupFactory);
}

} // namespace Torvo::DefaultTags

#include "looptags.moc"
