// SPDX-License-Identifier: MIT
#include "invoicetags.h"

#include <torvo/exception.h>
#include <torvo/node.h>
#include <torvo/outputstream.h>
#include <torvo/util.h>

namespace {

// {{ amount|currency }}: the amount with two decimals and a currency code,
// "EUR" unless the argument names another.
class CurrencyFilter : public Torvo::Filter
{
public:
    QVariant apply(const QVariant &input, const QVariant &argument, bool) const override
    {
        // An invalid argument means none was written after the filter name; a given one is read as
        // plain text.
        const QString code = argument.isValid() ? Torvo::getSafeString(argument).nested()
                                                : QStringLiteral("EUR");
        return QStringLiteral("%1 %2").arg(QString::number(input.toDouble(), 'f', 2), code);
    }
};

// Writes a line of dashes.
class RuleNode : public Torvo::Node
{
    Q_OBJECT
public:
    explicit RuleNode(int width)
        : m_width(width)
    {
    }

    // The context is not used, so the output is the same on every render.
    void render(Torvo::OutputStream *stream, Torvo::Context *) const override
    {
        *stream << QString(m_width, QLatin1Char('-'));
    }

private:
    int m_width;
};

// {% rule [WIDTH] %}: a width from 1 to 200, 32 when none is given.
class RuleFactory : public Torvo::AbstractNodeFactory
{
    Q_OBJECT
public:
    // "{% rule %}" splits into one part, so width is 32; "{% rule 10 %}" gives two parts and
    // toInt() reports success. "rule x", "rule 0", "rule 201" or a third word throw a SyntaxError.
    Torvo::Node *getNode(const QString &tagContent, Torvo::Parser *) const override
    {
        const QStringList parts = smartSplit(tagContent); // "rule", "10"
        // Starts true only when there is no width word, because toInt() never runs to set it then.
        bool isNumber = parts.size() == 1;
        const int width = parts.size() == 1 ? 32 : parts.value(1).toInt(&isNumber);
        if (parts.size() > 2 || !isNumber || width < 1 || width > 200)
            throw Torvo::Exception(Torvo::SyntaxError,
                                   QStringLiteral("rule takes a width from 1 to 200, not: %1")
                                           .arg(tagContent));
        return new RuleNode(width);
    }
};

} // namespace

// The library name is not read; each call allocates a fresh factory.
QHash<QString, Torvo::AbstractNodeFactory *> InvoiceTags::nodeFactories(const QString &)
{
    return {{QStringLiteral("rule"), new RuleFactory}};
}

QHash<QString, Torvo::Filter *> InvoiceTags::filters(const QString &)
{
    return {{QStringLiteral("currency"), new CurrencyFilter}};
}

#include "invoicetags.moc"
