// SPDX-License-Identifier: MIT
#include <torvo/abstractlocalizer.h>
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/metaenumvariable.h>
#include <torvo/metatype.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/safestring.h>
#include <torvo/textnode.h>
#include <torvo/util.h>
#include <torvo/variablenode.h>

#include "render/context_p.h"
#include "render/sandbox_p.h"
#include "values/outputlimit_p.h"
#include "values/outputstream_p.h"
#include "values/varianttype_p.h"

#include <new>
#include <typeinfo>

namespace Torvo {

/*
 * A node's children are the nodes of its bodies, made by the thousand as a
 * template compiles. QObject sends a parent an event for every child added
 * or removed, which nothing in a node tree reads; Qt has no public way to
 * turn them off, so a compile pays for them.
 */
Node::Node(QObject *parent)
    : QObject(parent)
{
}

Node::~Node() = default;

bool Node::requiresLeadingPosition() const
{
    return false;
}

/*
 *   a QVariantList      its printed form, [1, u'a'], not safe
 *   an enumeration      its number, unescaped; nothing for the
 *                       enumeration itself
 *   anything else       its SafeString form
 * With auto-escaping on, a string that is not safe is escaped on output.
 *
 * Inline, for the variables of every render: integers and strings, the
 * values templates write most, take no call on their way to the stream.
 */
Q_ALWAYS_INLINE void Node::streamValue(OutputStream *stream, const QVariant &input, Context *c) const
{
    const ContextPrivate *d = c->d_func();
    OutputStreamPrivate *const out = stream->d_func();
    const int type = variantTypeId(input);
    if (type == QMetaType::UnknownType)
        return;
    // The localized text is a string, which the rest writes as any other.
    if (d->autoLocalize && AbstractLocalizer::isLocalizable(input)) {
        streamValueInContext(stream, c->localizer()->localizeValue(input), c);
        return;
    }
    // Integers are written without a detour through a string: their text
    // never changes by markup escaping.
    if (!d->autoEscape || out->escapesAsMarkup()) {
        switch (type) {
        case QMetaType::Int:
            out->writeNumber(qlonglong(*static_cast<const int *>(input.constData())));
            return;
        case QMetaType::LongLong:
            out->writeNumber(*static_cast<const qlonglong *>(input.constData()));
            return;
        case QMetaType::UInt:
            out->writeNumber(qulonglong(*static_cast<const uint *>(input.constData())));
            return;
        case QMetaType::ULongLong:
            out->writeNumber(*static_cast<const qulonglong *>(input.constData()));
            return;
        default:
            break;
        }
    }

    // Strings are written from where the value holds them, without a copy.
    if (type == QMetaType::QString) {
        out->writeString(*static_cast<const QString *>(input.constData()), d->autoEscape);
        return;
    }
    if (type == qMetaTypeId<SafeString>()) {
        out->writeString(*static_cast<const SafeString *>(input.constData()), d->autoEscape);
        return;
    }
    streamOtherValue(stream, input, type, d->autoEscape);
}

void Node::streamOtherValue(OutputStream *stream, const QVariant &input, int type,
                            bool autoEscape) const
{
    if (type == qMetaTypeId<MetaEnumVariable>()) {
        const int value = static_cast<const MetaEnumVariable *>(input.constData())->value;
        if (value >= 0)
            *stream << QString::number(value);
        return;
    }
    const SafeString str = type == QMetaType::QVariantList
            ? toString(*static_cast<const QVariantList *>(input.constData()))
            : getSafeString(input);
    stream->d_func()->writeString(str, autoEscape);
}

void Node::streamValueInContext(OutputStream *stream, const QVariant &input, Context *c) const
{
    streamValue(stream, input, c);
}

void Node::setSourceLocation(const SourceLocation &location)
{
    m_location = location;
}

void Node::setSourcePosition(int line, int column)
{
    m_location.line = line;
    m_location.column = column;
}

SourceLocation Node::sourceLocation() const
{
    return m_location;
}

// NodeList -------------------------------------------------------------------

namespace {

bool isTextNode(Node *node)
{
    return qobject_cast<TextNode *>(node) != nullptr;
}

} // namespace

// A node of exactly the class TextNode (not of a class derived from it,
// which may render otherwise) is written by the list itself.
void NodeList::noteNode(Node *node)
{
    if (node)
        node->m_isPlainText = typeid(*node) == typeid(TextNode);
}

NodeList::NodeList()
    : m_containsNonText(false)
{
}

NodeList::NodeList(const NodeList &list) = default;

NodeList::NodeList(const QList<Node *> &list)
    : QList<Node *>(list)
    , m_containsNonText(std::any_of(list.cbegin(), list.cend(),
                                    [](Node *node) { return !isTextNode(node); }))
{
    for (Node *node : list)
        noteNode(node);
}

NodeList::~NodeList() = default;

NodeList &NodeList::operator=(const NodeList &list) = default;

void NodeList::append(Node *node)
{
    if (!m_containsNonText && !isTextNode(node))
        m_containsNonText = true;
    noteNode(node);
    QList<Node *>::append(node);
}

void NodeList::append(const QList<Node *> &nodeList)
{
    if (!m_containsNonText)
        m_containsNonText = std::any_of(nodeList.cbegin(), nodeList.cend(),
                                        [](Node *node) { return !isTextNode(node); });
    for (Node *node : nodeList)
        noteNode(node);
    QList<Node *>::append(nodeList);
}

void NodeList::render(OutputStream *stream, Context *c) const
{
    const ContextPrivate *d = c->d_func();
    // Text is written here, without a virtual call: in a loop's body it is
    // every other node.
    const auto renderNode = [stream, c](const Node *node, const RenderBudget *budget) {
        try {
            if (budget)
                budget->checkTime();
            if (node->m_isPlainText)
                static_cast<const TextNode *>(node)->TextNode::render(stream, c);
            else
                node->render(stream, c);
        } catch (Exception &e) {
            if (e.trace().isEmpty())
                e.setLocation(node->sourceLocation());
            throw;
        } catch (const std::bad_alloc &) {
            // Told at the node whose value could not be built.
            Exception e = outOfMemoryError();
            e.setLocation(node->sourceLocation());
            throw e;
        }
    };
    // Tags render their bodies through here, so each level of nesting (of
    // tags, included templates, blocks) passes this check. In a render
    // with a budget each node is also a step after which it may stop.
    if (Q_UNLIKELY(d->needsChecks())) {
        const RenderBudget *budget = d->budget;
        if (!budget || budget->nestedTooDeeply())
            throw Exception(SyntaxError, QStringLiteral("Template nested too deeply"));
        budget->checkTime();
        for (const Node *node : *this)
            renderNode(node, budget);
        return;
    }
    for (const Node *node : *this)
        renderNode(node, nullptr);
}

// TextNode and VariableNode --------------------------------------------------

TextNode::TextNode(const QString &content, QObject *parent)
    : Node(parent)
    , m_content(content)
{
}

TextNode::~TextNode() = default;

void TextNode::render(OutputStream *stream, Context *) const
{
    stream->d_func()->write(m_content);
}

VariableNode::VariableNode(const FilterExpression &filterExpression, QObject *parent)
    : Node(parent)
    , m_filterExpression(filterExpression)
{
    const Variable variable = filterExpression.variable();
    // A strict expression resolves itself, to report a missing name.
    if (!filterExpression.isStrict() && !filterExpression.hasFilters()
        && variable.isValid() && !variable.isConstant()
        && !variable.isLocalized() && variable.lookups().constFirst() != QLatin1String("Qt"))
        m_lookups = variable.lookups();
}

/*
 * The steps after the first of a dotted name, from the context's value
 * first. Keys of hashes and maps are read in place; every other step is
 * MetaType::lookup's, whose result is a value of its own.
 */
Q_ALWAYS_INLINE void VariableNode::renderPath(OutputStream *stream, const QVariant &first,
                                              Context *c) const
{
    // A string is looked into as a SafeString, as Variable::resolve does.
    QVariant value;
    const QVariant *current = &first;
    if (variantTypeId(first) == QMetaType::QString) {
        value = QVariant::fromValue(getSafeString(first));
        current = &value;
    }
    for (qsizetype i = 1; i < m_lookups.size(); ++i) {
        if (const QVariant *inPlace = findKey(*current, m_lookups.at(i))) {
            current = inPlace;
            continue;
        }
        value = MetaType::lookup(*current, m_lookups.at(i));
        if (variantTypeId(value) == QMetaType::UnknownType)
            return;
        current = &value;
    }
    streamValue(stream, *current, c);
}

/*
 * A plain name resolves as Variable::resolve would and is written the same
 * way, but reads the context's value in place: a string found there is only
 * wrapped into a SafeString when a further part is looked up in it.
 */
Q_ALWAYS_INLINE void VariableNode::renderLookup(OutputStream *stream, Context *c) const
{
    const QVariant *found = c->d_func()->find(m_lookups.constFirst());
    if (!found)
        return;
    if (m_lookups.size() == 1)
        streamValue(stream, *found, c);
    else
        renderPath(stream, *found, c);
}

VariableNode::~VariableNode() = default;

void VariableNode::render(OutputStream *stream, Context *c) const
{
    if (!m_lookups.isEmpty())
        renderLookup(stream, c);
    else
        renderExpression(stream, c);
}

/*
 * The filters of the expression escape as the template's stream does, into
 * a stream that writes nowhere: a stream of another output format lends
 * them a copy of itself. The value itself is written below, once.
 */
void VariableNode::renderExpression(OutputStream *stream, Context *c) const
{
    SilentOutputStream silent;
    QSharedPointer<OutputStream> silentClone;
    if (!stream->d_func()->escapesAsMarkup())
        silentClone = stream->clone(nullptr);
    QVariant value;
    SafeString text;
    if (m_filterExpression.resolveForOutput(silentClone ? silentClone.data() : silent.stream(), c,
                                            &value, &text))
        stream->d_func()->writeString(text, c->autoEscape());
    else if (value.isValid())
        streamValueInContext(stream, value, c);
}

} // namespace Torvo
