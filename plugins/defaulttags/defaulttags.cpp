// SPDX-License-Identifier: MIT
// The standard tag library, "torvo_defaulttags": Django's built-in block
// tags with Django's behaviour, on Qt values.

#include "tags_p.h"
#include "values_p.h"
#include "writtentext.h"

#include <torvo/abstractnodefactory.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/util.h>

namespace Torvo::DefaultTags {

// Compiles the text once and notes up to three shortcuts for rendering: a fallback for Python's
// names, a literal that needs no context, and a field of the loop record.
Argument::Argument(const QString &text, Parser *parser)
    : m_expression(text, parser)
{
    // True, False and None are fallbacks only: resolve uses them when the lookup yields an invalid
    // value, so a context variable of that name still wins.
    if (text == QLatin1String("True"))
        m_builtin = true;
    else if (text == QLatin1String("False"))
        m_builtin = false;
    else if (text == QLatin1String("None"))
        m_builtin = QVariant::fromValue(nullptr);
    const Variable subject = m_expression.variable();
    // Without filters or localization a literal never depends on the context, so resolve returns
    // it without any lookup.
    if (!m_expression.hasFilters() && subject.isConstant() && !subject.isLocalized())
        m_constant = subject.literal();
    const QStringList names = subject.lookups();
    // «forloop.counter» has exactly two lookups, the first being forloop; the field is kept so
    // that resolve and isTrue can read it from the record directly.
    if (!m_expression.hasFilters() && !subject.isLocalized() && names.size() == 2
        && names.constFirst() == forLoopName())
        m_loopField = forLoopField(names.constLast());
}

QVariant Argument::resolve(Context *c) const
{
    if (m_constant)
        return *m_constant;
    if (m_loopField) {
        // Only a real loop record gives the field; any other value stored under forloop falls
        // through to the general lookup below.
        if (const QVariant record = c->lookup(forLoopName()); const ForLoop *loop = forLoopOf(record))
            return loop->field(*m_loopField);
    }
    QVariant value = m_expression.resolve(c);
    if (!value.isValid() && m_builtin.isValid())
        return m_builtin;
    return value;
}

bool Argument::isTrue(Context *c) const
{
    // The record is asked for the field's truth, without the general resolve of «forloop.x».
    if (m_loopField) {
        if (const QVariant record = c->lookup(forLoopName()); const ForLoop *loop = forLoopOf(record))
            return loop->isTrue(*m_loopField);
    }
    return variantIsTrue(resolve(c));
}

// A literal is read where the compiled template keeps it: a copy would
// count a reference that every thread rendering the template shares.
const QVariant *Argument::resolveInPlace(Context *c, QVariant *holder) const
{
    if (m_constant)
        return &*m_constant;
    const QVariant *value = m_expression.resolveInPlace(c, holder);
    // The same fallback as in resolve, but pointing at the kept value instead of copying it.
    if (!value->isValid() && m_builtin.isValid())
        return &m_builtin;
    return value;
}

const QVariantList &loopItems(const Argument &argument, Context *c, QVariant *held,
                              QVariantList *converted)
{
    const QVariant *value = argument.resolveInPlace(c, held);
    // A list is returned by reference into the variant, with no copy; the caller must keep held
    // and converted alive while it uses the result.
    if (value->typeId() == QMetaType::QVariantList)
        return *static_cast<const QVariantList *>(value->constData());
    *converted = value == held ? iterationValues(std::move(*held)) : iterationValues(*value);
    return *converted;
}

Argument argument(const QString &text, Parser *parser, Missing missing)
{
    Argument a(text, parser);
    // With Missing::None, a missing lookup resolves as None.
    a.setMissingAsNone(missing == Missing::None);
    return a;
}

QList<Argument> argumentList(const QStringList &texts, Parser *parser, Missing missing)
{
    QList<Argument> arguments;
    arguments.reserve(texts.size());
    for (const QString &text : texts)
        arguments.append(argument(text, parser, missing));
    return arguments;
}

QString valueToString(const Node *node, const QVariant &value, const OutputStream *stream,
                      Context *c)
{
    // The value is written as the node would write it in this context, and the written text is
    // collected into a string.
    return PluginSupport::writtenText(
            stream, [&](OutputStream *into) { node->streamValueInContext(into, value, c); });
}

} // namespace Torvo::DefaultTags

using namespace Torvo;

/*
 * The plugin's root object. Every call of nodeFactories() hands out new
 * factories, which the caller owns; the library has no filters.
 */
class DefaultTagsLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TagLibraryInterface_iid)
    Q_INTERFACES(Torvo::TagLibraryInterface)
public:
    explicit DefaultTagsLibrary(QObject *parent = nullptr)
        : QObject(parent)
    {
        DefaultTags::registerValueTypes();
    }

    QHash<QString, AbstractNodeFactory *> nodeFactories(const QString &) override
    {
        // Each call builds new factories in a fresh hash; the name passed in is not read.
        DefaultTags::FactoryHash factories;
        DefaultTags::addConditionTags(factories);
        DefaultTags::addLoopTags(factories);
        DefaultTags::addScopeTags(factories);
        DefaultTags::addTextTags(factories);
        return factories;
    }
};

#include "defaulttags.moc"
