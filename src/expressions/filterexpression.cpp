// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/outputstream.h>
#include <torvo/parser.h>
#include <torvo/util.h>

#include <QtCore/qregularexpression.h>
#include <QtCore/qscopeguard.h>

namespace Torvo {

class FilterExpressionPrivate : public QSharedData
{
public:
    using FilterCall = std::pair<QSharedPointer<Filter>, Variable>;

    void parse(const QString &text, Parser *parser);
    void addArgument(const QString &match, const QString &remainder, const QString &text);
    QVariant evaluate(OutputStream *stream, Context *c) const;

    Variable variable;
    QList<FilterCall> filters;
    QStringList filterNames;
};

namespace {

/*
 * The grammar of an expression, as one alternation tried at each position:
 *
 *   constant    "..." or '...' with backslash escapes       (at the start only)
 *   localized   _("..."), _('...'), _(number), _(name)       (at the start only)
 *   name        ASCII letters, digits, _ and .               (at the start only)
 *   number      [-+.]?digit[digits . e]*
 *   filter      |word
 *   argument    :constant, :localized, :name, :number, or :|word (reported
 *               as a missing argument)
 *
 * \w and \d are ASCII only, since no pattern options are given.
 */
const QRegularExpression &grammar()
{
    static const QRegularExpression rx = [] {
        const QString dq = QStringLiteral("\"[^\"\\\\]*(?:\\\\.[^\"\\\\]*)*\"");
        const QString sq = QStringLiteral("'[^'\\\\]*(?:\\\\.[^'\\\\]*)*'");
        const QString num = QStringLiteral("[-+\\.]?\\d[\\d\\.e]*");
        const QString name = QStringLiteral(
                "[abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.]+");
        const QString constant = QStringLiteral("(?:%1|%2)").arg(dq, sq);
        const QString localized = QStringLiteral("(?:_\\(%1\\)|_\\(%2\\)|_\\(%3\\)|_\\(%4\\))")
                                          .arg(dq, sq, num, name);
        const QString filter = QStringLiteral("\\|\\w+");
        const QString argument =
                QStringLiteral("\\:(?:%1|%2|%3|%4|%5)").arg(constant, localized, name, num, filter);
        return QRegularExpression(QStringLiteral("^%1|^%2|^%3|%4|%5|%6")
                                          .arg(constant, localized, name, num, filter, argument));
    }();
    return rx;
}

} // namespace

void FilterExpressionPrivate::parse(const QString &text, Parser *parser)
{
    qsizetype pos = 0;
    auto it = grammar().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        if (start != pos)
            throw Exception(SyntaxError, QStringLiteral("Could not parse some characters: \"%1\"")
                                                 .arg(text.mid(pos, start - pos)));
        const QString token = match.captured();
        if (token.startsWith(QLatin1Char('|'))) {
            const QString name = token.mid(1);
            filters.append({parser->getFilter(name), Variable()});
            filterNames.append(name);
        } else if (token.startsWith(QLatin1Char(':'))) {
            addArgument(token.mid(1), text.mid(pos), text);
        } else {
            variable = Variable(token);
        }
        pos += token.size();
    }
    if (pos < text.size())
        throw Exception(SyntaxError, QStringLiteral("Could not parse the remainder, %1 from %2")
                                             .arg(text.mid(pos), text));
}

void FilterExpressionPrivate::addArgument(const QString &argument, const QString &remainder,
                                          const QString &text)
{
    if (filters.isEmpty() || filters.constLast().second.isValid())
        throw Exception(SyntaxError,
                        QStringLiteral("Could not parse the remainder, %1 from %2").arg(remainder, text));
    if (argument.startsWith(QLatin1Char('|')))
        throw Exception(EmptyVariableError,
                        QStringLiteral("Missing argument to filter: %1").arg(filterNames.constLast()));
    filters.last().second = Variable(argument);
}

FilterExpression::FilterExpression()
    : d_ptr(new FilterExpressionPrivate)
{
}

FilterExpression::FilterExpression(const QString &text, Parser *parser)
    : d_ptr(new FilterExpressionPrivate)
{
    d_ptr->parse(text, parser);
}

FilterExpression::FilterExpression(const FilterExpression &other) = default;

FilterExpression::~FilterExpression() = default;

FilterExpression &FilterExpression::operator=(const FilterExpression &other) = default;

Variable FilterExpression::variable() const
{
    return d_ptr->variable;
}

QStringList FilterExpression::filters() const
{
    return d_ptr->filterNames;
}

bool FilterExpression::isValid() const
{
    return d_ptr->variable.isValid();
}

namespace {

// A non-empty string argument reaches the filter as a SafeString: safe when
// it was written as a literal, as resolved otherwise.
QVariant filterArgument(const Variable &argumentVariable, Context *c)
{
    const QVariant argument = argumentVariable.resolve(c);
    if (!isSafeString(argument))
        return argument;
    SafeString s = getSafeString(argument);
    if (argumentVariable.isConstant())
        s = markSafe(s);
    if (s.nested().isEmpty())
        return argument;
    return QVariant::fromValue(s);
}

/*
 * A string result keeps the marks of the input: safe when the filter is
 * safe and its input was, marked for escaping when the input was, else as
 * the filter returned it (a QString becomes an unsafe SafeString). Only a
 * SafeString input can carry marks.
 */
QVariant remark(const QVariant &result, const Filter &filter, const QVariant &input)
{
    if (!isSafeString(result))
        return result;
    const bool marked = input.typeId() == qMetaTypeId<SafeString>();
    const SafeString *inputString = marked ? static_cast<const SafeString *>(input.constData())
                                           : nullptr;
    if (inputString && filter.isSafe() && inputString->isSafe())
        return QVariant::fromValue(markSafe(getSafeString(result)));
    if (inputString && inputString->needsEscape())
        return QVariant::fromValue(markForEscaping(getSafeString(result)));
    return QVariant::fromValue(getSafeString(result));
}

} // namespace

QVariant FilterExpressionPrivate::evaluate(OutputStream *stream, Context *c) const
{
    QVariant value = variable.resolve(c);
    for (const auto &[filter, argumentVariable] : filters) {
        filter->setStream(stream);
        const QVariant argument = argumentVariable.isValid() ? filterArgument(argumentVariable, c)
                                                             : QVariant();
        // The filter sees the context only while it runs, also when it throws.
        filter->setContext(c);
        const auto clearContext = qScopeGuard([&filter] { filter->setContext(nullptr); });
        value = remark(filter->apply(value, argument, c->autoEscape()), *filter, value);
    }
    return value;
}

QVariant FilterExpression::resolve(OutputStream *stream, Context *c) const
{
    const QVariant value = d_ptr->evaluate(stream, c);
    *stream << static_cast<const QString &>(getSafeString(value).nested());
    return value;
}

// Without a stream to write to, the final value is not turned into text.
QVariant FilterExpression::resolve(Context *c) const
{
    OutputStream stream;
    return d_ptr->evaluate(&stream, c);
}

QVariantList FilterExpression::toList(Context *c) const
{
    const QVariant value = resolve(c);
    if (!QMetaType::canConvert(value.metaType(), QMetaType::fromType<QVariantList>()))
        return {};
    return value.value<QVariantList>();
}

bool FilterExpression::isTrue(Context *c) const
{
    return variantIsTrue(resolve(c));
}

} // namespace Torvo
