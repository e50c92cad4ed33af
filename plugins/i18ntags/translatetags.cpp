// SPDX-License-Identifier: MIT
// The tags that translate: translate (trans) and blocktranslate (blocktrans).

#include "i18ntags_p.h"
#include "translation.h"
#include "values.h"
#include "writtentext.h"

#include <torvo/abstractlocalizer.h>
#include <torvo/abstractnodefactory.h>
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/util.h>

#include <QtCore/qscopeguard.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace Torvo::I18nTags {

namespace {

using namespace PluginSupport;

// The name under which a translated message meets its filters.
const QString messageName = QStringLiteral("i18n_message");

// The message's context for translation: empty without one.
QString messageContext(const FilterExpression &context, Context *c)
{
    if (!context.isValid())
        return {};
    return getSafeString(context.resolve(c)).nested();
}

// Stores a rendered text under a name, safe: it has been escaped already.
void storeRendered(Context *c, const QString &name, const QString &text)
{
    c->insert(name, QVariant::fromValue(markSafe(SafeString(text))));
}

/*
 * {% translate MESSAGE [context CONTEXT] [noop] [as NAME] %}
 * The subject of the message, a string literal or a variable's string, is
 * translated through the context's localizer (the context, when there is
 * one, as its disambiguation) unless noop is given; the message's filters
 * then apply to the translation, and the result is written as {{ }} writes
 * values, or stored under NAME. A literal is safe, and so is its
 * translation.
 */
class TranslateNode : public Node
{
    Q_OBJECT
public:
    TranslateNode(const FilterExpression &message, const FilterExpression &filters,
                  const FilterExpression &context, const TranslateTag &tag)
        : m_subject(message.variable())
        , m_filters(filters)
        , m_context(context)
        , m_noop(tag.noop)
        , m_asName(tag.asName)
    { }

    void render(OutputStream *stream, Context *c) const override
    {
        const QVariant value = message(c);
        if (m_asName.isEmpty()) {
            streamValueInContext(stream, value, c);
            return;
        }
        storeRendered(c, m_asName, writtenText(stream, [&](OutputStream *into) {
                          streamValueInContext(into, value, c);
                      }));
    }

private:
    [[nodiscard]] QVariant message(Context *c) const
    {
        QVariant value = m_subject.resolve(c);
        if (!m_noop && isSafeString(value))
            value = translated(getSafeString(value), c);
        if (!m_filters.isValid())
            return value;
        c->push();
        const auto popScope = qScopeGuard([c] { c->pop(); });
        c->insert(messageName, value);
        return m_filters.resolve(c);
    }

    [[nodiscard]] QVariant translated(const SafeString &text, Context *c) const
    {
        const QString context = messageContext(m_context, c);
        const QSharedPointer<AbstractLocalizer> localizer = c->localizer();
        const QString translation = context.isEmpty()
                ? localizer->localizeString(text.nested(), {})
                : localizer->localizeContextString(text.nested(), context, {});
        return QVariant::fromValue(SafeString(
                translation, text.isSafe() ? SafeString::IsSafe : SafeString::IsNotSafe));
    }

    Variable m_subject;
    FilterExpression m_filters;
    FilterExpression m_context;
    bool m_noop;
    QString m_asName;
};

class TranslateFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const TranslateTag tag = parseTranslateTag(smartSplit(tagContent));
        const FilterExpression message(tag.message, p);
        const FilterExpression filters = !message.hasFilters()
                ? FilterExpression()
                : FilterExpression(messageName + splitSubject(tag.message).second, p);
        const FilterExpression context
                = tag.context.isEmpty() ? FilterExpression() : FilterExpression(tag.context, p);
        return new TranslateNode(message, filters, context, tag);
    }
};

/*
 * Writes a translated text: its own characters as they are, its place
 * markers filled. %n and %Ln stand for the count (when there is one); %1
 * to %99 (and %L1 ...) for the values; each is written as {{ }} writes it.
 * A marker without a value stays as it is.
 */
class MarkerWriter
{
public:
    MarkerWriter(const Node *node, const QVariantList &values, const QVariant *count)
        : m_node(node)
        , m_values(values)
        , m_count(count)
    { }

    void write(OutputStream *stream, const QString &text, Context *c) const
    {
        qsizetype written = 0;
        for (qsizetype i = text.indexOf(QLatin1Char('%')); i != -1;
             i = text.indexOf(QLatin1Char('%'), i + 1)) {
            const qsizetype length = markerLength(text, i);
            if (length == 0)
                continue;
            *stream << text.mid(written, i - written);
            writeMarker(stream, QStringView(text).mid(i, length), c);
            written = i + length;
            i = written - 1;
        }
        *stream << text.mid(written);
    }

private:
    // The length of a marker with a value at position i, 0 for other text.
    [[nodiscard]] qsizetype markerLength(const QString &text, qsizetype i) const
    {
        qsizetype next = i + 1;
        if (next < text.size() && text.at(next) == QLatin1Char('L'))
            ++next;
        if (next >= text.size())
            return 0;
        if (text.at(next) == QLatin1Char('n'))
            return m_count ? next + 1 - i : 0;
        int number = text.at(next).digitValue();
        if (number <= 0)
            return 0;
        if (++next < text.size() && text.at(next).digitValue() != -1)
            number = 10 * number + text.at(next++).digitValue();
        return number <= m_values.size() ? next - i : 0;
    }

    void writeMarker(OutputStream *stream, QStringView marker, Context *c) const
    {
        if (marker.endsWith(QLatin1Char('n'))) {
            m_node->streamValueInContext(stream, *m_count, c);
            return;
        }
        const int number = marker.mid(marker.at(1) == QLatin1Char('L') ? 2 : 1).toInt();
        m_node->streamValueInContext(stream, m_values.at(number - 1), c);
    }

    const Node *m_node;
    QVariantList m_values;
    const QVariant *m_count;
};

using CompiledAssignment = std::pair<QString, FilterExpression>;

/*
 * {% blocktranslate [with NAME=VALUE ...] [count NAME=VALUE] [context CONTEXT]
 *    [trimmed] [asvar NAME] %}...[{% plural %}...]{% endblocktranslate %}
 * The body is looked up as a message whose variables are numbered place
 * markers (see PluginSupport::blockMessage) and written with the values,
 * as {{ }} writes them, in the markers of the translation. The with
 * values and the count stand in a scope of their own while the body's
 * variables are resolved; the count must be a number.
 *
 * A localizer without a locale (currentLocale() null, as the null
 * localizer) translates nothing; the tag then chooses between its own two
 * forms itself, the singular for the count 1 only.
 */
class BlockTranslateNode : public Node
{
    Q_OBJECT
public:
    BlockTranslateNode(const BlockTranslateTag &tag, const BlockMessage &message, Parser *p)
        : m_tagName(tag.tagName)
        , m_message(message)
        , m_asName(tag.asName)
    {
        for (const auto &[name, value] : tag.with)
            m_with.append({name, FilterExpression(value, p)});
        if (tag.count)
            m_count = CompiledAssignment(tag.count->first, FilterExpression(tag.count->second, p));
        if (!tag.context.isEmpty())
            m_context = FilterExpression(tag.context, p);
        // The body's variables are written as {{ }} writes them, and are as
        // strict as those.
        for (const QString &variable : message.variables) {
            FilterExpression expression(variable, p);
            expression.setStrict(p->strictVariables());
            m_variables.append(expression);
        }
    }

    void render(OutputStream *stream, Context *c) const override
    {
        const QString context = messageContext(m_context, c);
        QVariantList withValues;
        for (const CompiledAssignment &assignment : m_with)
            withValues.append(assignment.second.resolve(c));

        c->push();
        auto popScope = qScopeGuard([c] { c->pop(); });
        for (qsizetype i = 0; i < m_with.size(); ++i)
            c->insert(m_with.at(i).first, withValues.at(i));
        const std::optional<QVariant> count = countValue(c);
        const QString text = translation(c, context, count);
        QVariantList values;
        for (const FilterExpression &variable : m_variables)
            values.append(variable.resolve(c));
        const MarkerWriter writer(this, values, count ? &*count : nullptr);

        if (m_asName.isEmpty()) {
            writer.write(stream, text, c);
            return;
        }
        const QString rendered
                = writtenText(stream, [&](OutputStream *into) { writer.write(into, text, c); });
        popScope.dismiss();
        c->pop();
        storeRendered(c, m_asName, rendered);
    }

private:
    // Resolves the count and stores it under its name.
    [[nodiscard]] std::optional<QVariant> countValue(Context *c) const
    {
        if (!m_count)
            return std::nullopt;
        const QVariant value = m_count->second.resolve(c);
        if (!isNumber(value))
            throw Exception(SyntaxError,
                            QStringLiteral("'%1' argument to '%2' tag must be a number.")
                                    .arg(m_count->first, m_tagName));
        c->insert(m_count->first, value);
        return value;
    }

    [[nodiscard]] QString translation(Context *c, const QString &context,
                                      const std::optional<QVariant> &count) const
    {
        const QSharedPointer<AbstractLocalizer> localizer = c->localizer();
        const QString &singular = m_message.singular;
        if (!count)
            return context.isEmpty() ? localizer->localizeString(singular, {})
                                     : localizer->localizeContextString(singular, context, {});
        // The count goes as it is: the localizer writes it so and chooses
        // the form by it.
        if (localizer->currentLocale().isNull())
            return count->toDouble() == 1 ? singular : m_message.plural;
        return context.isEmpty()
                ? localizer->localizePluralString(singular, m_message.plural, {*count})
                : localizer->localizePluralContextString(singular, m_message.plural, context,
                                                         {*count});
    }

    QString m_tagName;
    BlockMessage m_message;
    QString m_asName;
    QList<CompiledAssignment> m_with;
    std::optional<CompiledAssignment> m_count;
    FilterExpression m_context;
    QList<FilterExpression> m_variables;
};

class BlockTranslateFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &tagContent, Parser *p) const override
    {
        const BlockTranslateTag tag = parseBlockTranslateTag(smartSplit(tagContent));
        const BlockTranslateBody body = readBlockTranslateBody(tag, [p]() -> std::optional<Token> {
            if (!p->hasNextToken())
                return std::nullopt;
            return p->takeNextToken();
        });
        return new BlockTranslateNode(tag, blockMessage(tag, body), p);
    }
};

} // namespace

void addTranslationTags(FactoryHash &factories)
{
    factories.insert(QStringLiteral("translate"), new TranslateFactory);
    factories.insert(QStringLiteral("trans"), new TranslateFactory);
    factories.insert(QStringLiteral("blocktranslate"), new BlockTranslateFactory);
    factories.insert(QStringLiteral("blocktrans"), new BlockTranslateFactory);
}

} // namespace Torvo::I18nTags

#include "translatetags.moc"
