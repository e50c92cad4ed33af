// SPDX-License-Identifier: MIT
#include <torvo/abstractlocalizer.h>
#include <torvo/context.h>
#include <torvo/exception.h>
#include <torvo/metaenumvariable.h>
#include <torvo/metatype.h>
#include <torvo/util.h>
#include <torvo/variable.h>

#include "render/context_p.h"
#include "sandboxlookup_p.h"
#include "values/varianttype_p.h"

#include <QtCore/qlocale.h>

#include <algorithm>

namespace Torvo {

class VariablePrivate : public QSharedData
{
public:
    void parse(const QString &var);
    bool resolveLookups(Context *c, QVariant *value) const;
    [[noreturn]] void throwUndefined(qsizetype missingPart, bool refused = false) const;
    QVariant localized(Context *c, const QVariant &value) const;

    // The flags first, beside the reference count, where they take no room
    // of their own: a template holds thousands of variables.
    // Whether the name starts with Qt, a Qt enumeration: decided once here
    // rather than by a comparison at every resolve.
    bool namesQtEnumeration = false;
    bool localize = false;
    QString varString;
    QVariant literal;
    QStringList lookups;
};

namespace {

// The first character after leading white space, which decides whether
// the text can be a number at all: the C locale reads only ASCII digits, a
// sign and a leading point. Asking QLocale is costly, and most variables
// are names.
QChar firstSignificant(const QString &s)
{
    for (const QChar c : s) {
        if (!c.isSpace())
            return c;
    }
    return {};
}

bool mayBeInteger(QChar first)
{
    return first.isDigit() || first == u'-' || first == u'+' || first.unicode() > 127;
}

// A floating-point literal starts like a number; the C locale also reads the
// words "inf" and "nan", which must stay names that a context can hold.
bool mayBeReal(QChar first)
{
    return mayBeInteger(first) || first == u'.';
}

/*
 * The parts of a dotted name, empty parts kept; a name without a dot is
 * its own one part, shared rather than copied. Tells whether a part starts
 * with an underscore on the way, which the one pass over the name sees.
 */
QStringList splitName(const QString &name, bool *underscoreStart)
{
    const QChar *const units = name.constData();
    const qsizetype size = name.size();
    qsizetype dots = 0;
    bool underscore = size > 0 && units[0] == u'_';
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] == u'.') {
            ++dots;
            underscore = underscore || (i + 1 < size && units[i + 1] == u'_');
        }
    }
    *underscoreStart = underscore;
    QStringList parts;
    parts.reserve(dots + 1);
    if (dots == 0) {
        parts.append(name);
        return parts;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] == u'.') {
            parts.append(QString(units + start, i - start));
            start = i + 1;
        }
    }
    parts.append(QString(units + start, size - start));
    return parts;
}

bool startsWithUnit(const QString &s, char16_t unit)
{
    return !s.isEmpty() && s.front() == unit;
}

// What a default-constructed Variable shares: nothing parsed. Never
// written, so copies on any thread only count references to it.
VariablePrivate *emptyVariable()
{
    static VariablePrivate *const empty = [] {
        auto *d = new VariablePrivate;
        d->ref.ref(); // held for good, so that it is never deleted
        return d;
    }();
    return empty;
}

// Whether object holds property with a null value, rather than lacking it.
bool holdsNull(const QVariant &object, const QString &property)
{
    return findKey(object, property) != nullptr;
}

/*
 * «Qt.AlignLeft», «Qt.Orientation»: an enumeration of the Qt namespace by
 * name (value -1), or one of its keys. Enumerations are searched in
 * declaration order, each by its name first and then by its keys.
 */
QVariant qtEnumeration(const QString &name)
{
    static const QMetaObject *const qtNamespace = &Qt::staticMetaObject;
    const QByteArray key = name.toLatin1();
    for (int i = 0; i < qtNamespace->enumeratorCount(); ++i) {
        const QMetaEnum e = qtNamespace->enumerator(i);
        if (qstrcmp(e.name(), key.constData()) == 0)
            return QVariant::fromValue(MetaEnumVariable(e));
        for (int k = 0; k < e.keyCount(); ++k) {
            if (qstrcmp(e.key(k), key.constData()) == 0)
                return QVariant::fromValue(MetaEnumVariable(e, e.value(k)));
        }
    }
    return {};
}

} // namespace

/*
 *   _(x)        x, localized when resolved
 *   42, -7      int literal (32 bits)
 *   3.5, 1e3    double literal; so are integers beyond 32 bits
 *   "a", 'a'    safe string literal, backslash escapes removed
 *   a.b.c       lookup parts; no part may begin with an underscore
 */
void VariablePrivate::parse(const QString &var)
{
    varString = var;
    QString s = var;
    if (var.size() >= 2 && var.at(0) == u'_' && var.at(1) == u'(') {
        localize = true;
        s = var.mid(2, var.size() - 3);
    }

    if (!s.isEmpty() && s.at(s.size() - 1) == u'.')
        throw Exception(SyntaxError, QStringLiteral("Variable may not end with a dot: %1").arg(s));

    bool ok = false;
    const QChar first = firstSignificant(s);
    const int number = mayBeInteger(first) ? QLocale::c().toInt(s, &ok) : 0;
    if (ok) {
        literal = number;
        return;
    }
    if (mayBeReal(first)) {
        const double real = QLocale::c().toDouble(s, &ok);
        if (ok) {
            literal = real;
            return;
        }
    }

    if (startsWithUnit(s, u'"') || startsWithUnit(s, u'\'')) {
        literal = QVariant::fromValue(
                markSafe(SafeString(unescapeStringLiteral(s), SafeString::IsNotSafe)));
        return;
    }

    bool underscoreStart = false;
    lookups = splitName(s, &underscoreStart);
    namesQtEnumeration = lookups.constFirst() == QLatin1String("Qt");
    if (underscoreStart) {
        lookups.clear();
        namesQtEnumeration = false;
        throw Exception(SyntaxError,
                        QStringLiteral("Variables and attributes may not begin with underscores: %1")
                                .arg(s));
    }
}

// Resolves a dotted name into value. Returns false when the name fails on
// the way (a step after the first, or a Qt name): such a result is final and
// is not localized.
bool VariablePrivate::resolveLookups(Context *c, QVariant *value) const
{
    qsizetype next = 1;
    if (namesQtEnumeration) {
        if (lookups.size() < 2)
            return false;
        *value = qtEnumeration(lookups.at(1));
        if (!value->isValid())
            return false;
        next = 2;
    } else if (lookups.size() == 1) {
        *value = c->lookup(lookups.constFirst());
    } else {
        // The second step reads the context's value where it is stored.
        const QVariant *found = c->d_func()->find(lookups.constFirst());
        if (!found)
            return false;
        if (const QVariant *inPlace = findKey(*found, lookups.at(1)))
            *value = *inPlace;
        else if (found->typeId() == QMetaType::QString)
            *value = MetaType::lookup(QVariant::fromValue(getSafeString(*found)), lookups.at(1));
        else
            *value = MetaType::lookup(*found, lookups.at(1));
        if (!value->isValid())
            return false;
        next = 2;
    }
    for (; next < lookups.size(); ++next) {
        *value = MetaType::lookup(*value, lookups.at(next));
        if (!value->isValid())
            return false;
    }
    return true;
}

/*
 * «Undefined variable: user» when the first part is missing, else
 * «Undefined variable: user.address.town (user.address has no town)», or,
 * for a part that the sandbox hides, «Undefined variable: user.password
 * (password of user is not allowed in the sandbox)».
 */
void VariablePrivate::throwUndefined(qsizetype missingPart, bool refused) const
{
    const QString name = lookups.join(QLatin1Char('.'));
    QString message = QStringLiteral("Undefined variable: %1").arg(name);
    if (missingPart > 0) {
        const QString owner = QStringList(lookups.mid(0, missingPart)).join(QLatin1Char('.'));
        message += refused ? QStringLiteral(" (%1 of %2 is not allowed in the sandbox)")
                                     .arg(lookups.at(missingPart), owner)
                           : QStringLiteral(" (%1 has no %2)").arg(owner, lookups.at(missingPart));
    }
    throw Exception(UndefinedVariableError, message);
}

QVariant VariablePrivate::localized(Context *c, const QVariant &value) const
{
    return localize ? c->localizer()->localize(value) : value;
}

Variable::Variable()
    : d_ptr(emptyVariable())
{
}

Variable::Variable(const QString &var)
    : d_ptr(new VariablePrivate)
{
    d_ptr->parse(var);
}

Variable::Variable(const Variable &other) = default;

Variable::~Variable() = default;

Variable &Variable::operator=(const Variable &other) = default;

bool Variable::isValid() const
{
    return !d_ptr->varString.isEmpty();
}

bool Variable::isConstant() const
{
    return !d_ptr->literal.isNull();
}

bool Variable::isLocalized() const
{
    return d_ptr->localize;
}

QVariant Variable::literal() const
{
    return d_ptr->literal;
}

QStringList Variable::lookups() const
{
    return d_ptr->lookups;
}

// The value is handed back as it was found, without further copies, unless
// it is to be localized.
QVariant Variable::resolve(Context *c) const
{
    Q_D(const Variable);
    if (d->lookups.isEmpty())
        return d->localize ? d->localized(c, d->literal) : d->literal;
    QVariant value;
    if (!d->resolveLookups(c, &value) || !d->localize)
        return value;
    return d->localized(c, value);
}

/*
 * Walks the parts as resolve() does, in place: values found in hashes and
 * maps are not copied, only those that MetaType::lookup() makes are kept
 * in *holder. The result is copied into *holder at the end unless it is
 * read from where the context keeps values in place (findInPlace()) or
 * already is in *holder.
 */
const QVariant *Variable::resolveInPlace(Context *c, QVariant *holder) const
{
    Q_D(const Variable);
    if (d->lookups.isEmpty() || d->namesQtEnumeration || d->localize) {
        *holder = resolve(c);
        return holder;
    }
    bool stays = false;
    const QVariant *current = c->d_func()->findInPlace(d->lookups.constFirst(), &stays);
    if (!current) {
        *holder = QVariant();
        return holder;
    }
    // A string is handed out, and looked into, as a SafeString, as
    // Context::lookup() gives it.
    if (variantTypeId(*current) == QMetaType::QString) {
        *holder = QVariant::fromValue(getSafeString(*current));
        current = holder;
        stays = true;
    }
    for (qsizetype i = 1; i < d->lookups.size(); ++i) {
        if (const QVariant *inPlace = findKey(*current, d->lookups.at(i))) {
            current = inPlace;
            continue;
        }
        *holder = MetaType::lookup(*current, d->lookups.at(i));
        if (variantTypeId(*holder) == QMetaType::UnknownType)
            return holder;
        current = holder;
        stays = true;
    }
    if (!stays) {
        // current may be part of what *holder held.
        QVariant copy = *current;
        *holder = std::move(copy);
        return holder;
    }
    return current;
}

// Walks the parts as resolve() does, telling a missing part from a null one.
QVariant Variable::resolveStrictly(Context *c) const
{
    Q_D(const Variable);
    if (d->lookups.isEmpty())
        return resolve(c);
    const QString &first = d->lookups.constFirst();
    QVariant value;
    qsizetype next = 1;
    if (first == QLatin1String("Qt")) {
        if (d->lookups.size() < 2)
            d->throwUndefined(0);
        value = qtEnumeration(d->lookups.at(1));
        if (!value.isValid())
            d->throwUndefined(1);
        next = 2;
    } else {
        if (!c->find(first))
            d->throwUndefined(0);
        value = c->lookup(first);
    }
    for (; next < d->lookups.size(); ++next) {
        const QVariant object = value;
        value = MetaType::lookup(object, d->lookups.at(next));
        if (!value.isValid() && !holdsNull(object, d->lookups.at(next)))
            d->throwUndefined(next, Sandbox::refuses(object, d->lookups.at(next)));
    }
    // A null found on the way ends as resolve() ends it: not localized.
    return value.isValid() || d->lookups.size() == 1 ? d->localized(c, value) : value;
}

bool Variable::isTrue(Context *c) const
{
    return variantIsTrue(resolve(c));
}

} // namespace Torvo
