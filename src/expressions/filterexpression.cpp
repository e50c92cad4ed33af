// SPDX-License-Identifier: MIT
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/outputstream.h>
#include <torvo/util.h>

#include "expressionscanner_p.h"
#include "filtersource_p.h"
#include "filtercallframe_p.h"
#include "render/context_p.h"
#include "render/sandbox_p.h"
#include "values/outputlimit_p.h"
#include "values/outputstream_p.h"
#include "values/varianttype_p.h"

#include <QtCore/qvarlengtharray.h>

namespace Torvo {

class FilterExpressionPrivate : public QSharedData
{
public:
    using FilterCall = std::pair<QSharedPointer<Filter>, Variable>;

    void parse(const QString &text, const FilterSource *source);
    void addArgument(const QString &argument, QStringView filterName, qsizetype pos,
                     const QString &text);
    void checkArgumentOfLastFilter(QStringView filterName) const;
    [[nodiscard]] QStringList filterNames() const;
    QVariant evaluate(OutputStream *stream, Context *c, SafeString *finalText = nullptr,
                      bool *isText = nullptr) const;
    QVariant resolveSubject(Context *c) const;

    // The flags first, beside the reference count, where they take no room
    // of their own: a template holds thousands of expressions.
    bool startsWithDefault = false;
    bool strict = false;
    bool missingAsNone = false;
    Variable variable;
    // Most expressions have at most one filter, kept in place: a list of
    // its own would cost each a further allocation as it is parsed.
    QVarLengthArray<FilterCall, 1> filters;
    // The text parsed, shared with the caller's. The names of the filters
    // are read from it when asked for, which is rare: keeping them costs an
    // expression a list and a string for each filter.
    QString text;
    // Where the text was parsed, for the errors of a strict expression.
    QString templateName;
    int lineNumber = -1;
};

// The tokens follow each other without gaps: a subject, filters and their
// arguments. A later subject replaces an earlier one («5-3» is -3). Tokens
// are read in place; only the names and operands kept become strings.
void FilterExpressionPrivate::parse(const QString &text, const FilterSource *source)
{
    this->text = text;
    const ExpressionScanner scanner(text);
    qsizetype pos = 0;
    QStringView filterName; // of the last filter
    for (auto match = scanner.next(0); match.start >= 0; match = scanner.next(pos)) {
        if (match.start != pos)
            throw Exception(SyntaxError, QStringLiteral("Could not parse some characters: \"%1\"")
                                                 .arg(text.mid(pos, match.start - pos)));
        const QStringView token = QStringView(text).mid(match.start, match.length);
        if (token.startsWith(u'|')) {
            checkArgumentOfLastFilter(filterName);
            filterName = token.mid(1);
            if (filters.isEmpty())
                startsWithDefault = filterName == QLatin1String("default");
            // The name only serves the look-up, which keeps no copy of it.
            const QString name = QString::fromRawData(filterName.data(), filterName.size());
            if (!source)
                throw Exception(UnknownFilterError,
                                QStringLiteral("Unknown filter: %1 (an expression built without a "
                                               "parser has no filters)")
                                        .arg(name));
            filters.append({source->filter(name), Variable()});
        } else if (token.startsWith(u':')) {
            addArgument(token.mid(1).toString(), filterName, pos, text);
        } else {
            // A subject that is the whole text shares it.
            variable = Variable(match.length == text.size() ? text : token.toString());
        }
        pos += match.length;
    }
    if (pos < text.size())
        throw Exception(SyntaxError, QStringLiteral("Could not parse the remainder, %1 from %2")
                                             .arg(text.mid(pos), text));
    checkArgumentOfLastFilter(filterName);
}

QStringList FilterExpressionPrivate::filterNames() const
{
    QStringList names;
    const ExpressionScanner scanner(text);
    for (auto match = scanner.next(0); match.start >= 0;
         match = scanner.next(match.start + match.length)) {
        if (text.at(match.start) == u'|')
            names.append(text.mid(match.start + 1, match.length - 1));
    }
    return names;
}

/*
 * A filter written with or without an argument against what it declares
 * fails as Django's does, counting the input as the first argument: «upper
 * requires 1 arguments, 2 provided», «cut requires 2 arguments, 1 provided».
 */
void FilterExpressionPrivate::checkArgumentOfLastFilter(QStringView filterName) const
{
    if (filters.isEmpty())
        return;
    const bool hasArgument = filters.last().second.isValid();
    const Filter::ArgumentUse use = filters.last().first->argumentUse();
    const bool refused = (use == Filter::ArgumentUse::Never && hasArgument)
            || (use == Filter::ArgumentUse::Required && !hasArgument);
    if (refused)
        throw Exception(SyntaxError, QStringLiteral("%1 requires %2 arguments, %3 provided")
                                             .arg(filterName)
                                             .arg(hasArgument ? 1 : 2)
                                             .arg(hasArgument ? 2 : 1));
}

// The argument of the last filter, the token at pos of text.
void FilterExpressionPrivate::addArgument(const QString &argument, QStringView filterName,
                                          qsizetype pos, const QString &text)
{
    if (filters.isEmpty() || filters.last().second.isValid())
        throw Exception(SyntaxError, QStringLiteral("Could not parse the remainder, %1 from %2")
                                             .arg(text.mid(pos), text));
    if (argument.startsWith(QLatin1Char('|')))
        throw Exception(EmptyVariableError,
                        QStringLiteral("Missing argument to filter: %1").arg(filterName));
    filters.last().second = Variable(argument);
}

FilterExpression::FilterExpression()
    : d_ptr(new FilterExpressionPrivate)
{
}

// The constructor from a Parser is the parser's: it passes itself down as
// the source of the filters.
FilterExpression::FilterExpression(const FilterSource *source, const QString &text)
    : d_ptr(new FilterExpressionPrivate)
{
    d_ptr->parse(text, source);
    if (source) {
        d_ptr->lineNumber = source->currentLineNumber();
        d_ptr->templateName = source->templateName();
    }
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
    return d_ptr->filterNames();
}

bool FilterExpression::hasFilters() const
{
    return !d_ptr->filters.isEmpty();
}

bool FilterExpression::isValid() const
{
    return d_ptr->variable.isValid();
}

// Decided once here rather than on every resolution: whether the chain
// begins with the filter that supplies a missing value. default_if_none
// supplies one for None only, which a missing value is not.
void FilterExpression::setStrict(bool strict)
{
    const bool effective = strict && !d_ptr->startsWithDefault;
    if (effective == d_ptr->strict)
        return;
    d_ptr.detach(); // copies share the private part
    d_ptr->strict = effective;
}

bool FilterExpression::isStrict() const
{
    return d_ptr->strict;
}

void FilterExpression::setMissingAsNone(bool none)
{
    if (none == d_ptr->missingAsNone)
        return;
    d_ptr.detach();
    d_ptr->missingAsNone = none;
}

bool FilterExpression::missingAsNone() const
{
    return d_ptr->missingAsNone;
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
 * SafeString input can carry marks. The text is set in place, without a
 * SafeString in between.
 */
void setRemarked(SafeString *text, const QVariant &result, int resultType, const Filter &filter,
                 const QVariant &input)
{
    if (resultType == QMetaType::QString) {
        static_cast<QString &>(text->nested()) = *static_cast<const QString *>(result.constData());
        text->setSafety(SafeString::IsNotSafe);
        text->setNeedsEscape(false);
    } else {
        *text = *static_cast<const SafeString *>(result.constData());
    }
    if (variantTypeId(input) != qMetaTypeId<SafeString>())
        return;
    const SafeString &inputString = *static_cast<const SafeString *>(input.constData());
    if (inputString.isSafe() && filter.isSafe())
        text->setSafety(SafeString::IsSafe);
    else if (inputString.needsEscape() && !text->isSafe())
        text->setNeedsEscape(true);
}

} // namespace

QVariant FilterExpressionPrivate::resolveSubject(Context *c) const
{
    if (!strict)
        return variable.resolve(c);
    try {
        return variable.resolveStrictly(c);
    } catch (Exception &e) {
        if (lineNumber < 0)
            throw;
        // Told as the parser tells its errors: «..., line 3, page.html». The
        // description stays without it; the node rendering places the error.
        e.setMessage(QStringLiteral("%1, line %2, %3")
                             .arg(e.message(), QString::number(lineNumber), templateName));
        throw;
    }
}

/*
 * Applies the filters to the subject, remarking each string result. With
 * finalText, a string that the last filter returns goes there instead of
 * into the value returned, and *isText tells which.
 */
QVariant FilterExpressionPrivate::evaluate(OutputStream *stream, Context *c, SafeString *finalText,
                                           bool *isText) const
{
    if (isText)
        *isText = false;
    if (filters.isEmpty())
        return resolveSubject(c);
    // The first filter reads the subject where the context keeps it, when
    // it stays there while the filter runs; later ones read the value made
    // by the filter before.
    QVariant value;
    const QVariant *input = strict ? &(value = resolveSubject(c))
                                   : variable.resolveInPlace(c, &value);
    if (missingAsNone && !input->isValid())
        input = &(value = QVariant::fromValue(nullptr));
    // In a sandbox with a time limit, each filter call is a step after
    // which the render may stop.
    const RenderBudget *budget = c->d_func()->budget;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (Q_UNLIKELY(budget))
            budget->checkTime();
        const QSharedPointer<Filter> &filter = filters.at(i).first;
        const Variable &argumentVariable = filters.at(i).second;
        const QVariant argument = argumentVariable.isValid() ? filterArgument(argumentVariable, c)
                                                             : QVariant();
        // The filter sees the stream and the context only while it runs on
        // this thread, also when it throws.
        const Filter::CallFrame frame(filter.data(), stream, c);
        QVariant result = filter->apply(*input, argument, c->autoEscape());
        if (Q_UNLIKELY(t_renderOutputLimit != 0))
            checkValue(result);
        const int resultType = variantTypeId(result);
        if (resultType != QMetaType::QString && resultType != qMetaTypeId<SafeString>()) {
            value = std::move(result);
        } else if (finalText && i == filters.size() - 1) {
            setRemarked(finalText, result, resultType, *filter, *input);
            *isText = true;
            return {};
        } else {
            // Built before value is replaced: input may be value.
            SafeString text;
            setRemarked(&text, result, resultType, *filter, *input);
            value = QVariant::fromValue(text);
        }
        input = &value;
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
// Only filters see the stream: a plain value needs none.
QVariant FilterExpression::resolve(Context *c) const
{
    if (d_ptr->filters.isEmpty())
        return d_ptr->resolveSubject(c);
    SilentOutputStream stream;
    return d_ptr->evaluate(stream.stream(), c);
}

// A name without filters only: filters make a new value anyway, and a
// strict name is checked part by part.
const QVariant *FilterExpression::resolveInPlace(Context *c, QVariant *holder) const
{
    if (!d_ptr->filters.isEmpty() || d_ptr->strict) {
        *holder = resolve(c);
        return holder;
    }
    return d_ptr->variable.resolveInPlace(c, holder);
}

bool FilterExpression::resolveForOutput(OutputStream *filterStream, Context *c, QVariant *value,
                                        SafeString *text) const
{
    bool isText = false;
    *value = d_ptr->evaluate(filterStream, c, text, &isText);
    return isText;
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
