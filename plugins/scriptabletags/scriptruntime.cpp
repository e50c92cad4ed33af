// SPDX-License-Identifier: MIT
#include "scriptruntime.h"

#include "watchdog.h"

#include <torvo/exception.h>
#include <torvo/outputstream.h>
#include <torvo/util.h>

#include <QtCore/qobject.h>
#include <QtCore/qscopeguard.h>
#include <QtCore/qurl.h>
#include <QtQml/qjsengine.h>

#include <atomic>
#include <limits>

namespace ScriptableTags {

namespace {

/*
 * Runs before the script, with the API's native object, which it keeps in
 * a closure where scripts cannot reach it, and the name of the safe mark.
 * It returns the global Library object, the function through which every
 * call is made (so that a thrown value, which need not be an Error, is
 * told apart from a returned one), the maker of a block tag's body
 * function, and the reader of results (see ScriptValues). Everything it
 * uses is taken before the script can replace it.
 *
 * A safe string is a String object with a non-enumerable mark: string
 * methods work on it, and joining it with other text gives a plain string,
 * which is escaped again, as a safe string joined with unsafe text is.
 */
const char bootstrapSource[] = R"JS((function (native, mark) {
    "use strict";
    var apply = Reflect.apply;
    var defineProperty = Object.defineProperty;
    var hasOwn = Object.prototype.hasOwnProperty;
    var freeze = Object.freeze;
    var StringObject = String;

    function text(value) {
        return value === undefined || value === null ? "" : StringObject(value);
    }
    function isSafe(value) {
        return typeof value === "object" && value !== null && apply(hasOwn, value, [mark]);
    }
    function markSafe(value) {
        if (isSafe(value))
            return value;
        var safe = new StringObject(text(value));
        defineProperty(safe, mark, { value: true });
        return safe;
    }
    var library = freeze({
        addFilter: function (name, filter, options) { native.addFilter(name, filter, options); },
        addSimpleTag: function (name, tag) { native.addSimpleTag(name, tag); },
        addBlockTag: function (name, endTag, tag) { native.addBlockTag(name, endTag, tag); },
        escape: function (value) {
            return isSafe(value) ? value : markSafe(native.escape(text(value)));
        },
        markSafe: markSafe
    });
    function invoke(callee, args) {
        try {
            return [true, apply(callee, undefined, args)];
        } catch (error) {
            return [false, error];
        }
    }
    function makeBody(frame) {
        return function () { return markSafe(native.renderBody(frame)); };
    }
    // The reads of a result that may run code of the script (getters, a
    // String object's own toString), so that what they throw is reported
    // as the call's error.
    var keysOf = Object.keys;
    var stringValueOf = StringObject.prototype.valueOf;
    var reader = freeze({
        property: function (object, key) {
            try { return [true, object[key]]; } catch (error) { return [false, error]; }
        },
        keys: function (object) {
            try { return [true, keysOf(object)]; } catch (error) { return [false, error]; }
        },
        string: function (object) {
            try { return [true, apply(stringValueOf, object, [])]; } catch (error) { return [false, error]; }
        }
    });

    // The engine's join and toLocaleString of arrays recurse natively into
    // nested arrays, where the depth limit of calls of script functions
    // does not reach, until the stack overflows. Through these wrappers
    // each level of nesting is such a call again (toString calls join).
    var arrayPrototype = Array.prototype;
    function wrapArrayMethod(name, wrap) {
        wrapMethod(arrayPrototype, name, wrap);
    }
    wrapArrayMethod("join", function (original) {
        return function join(separator) { return apply(original, this, arguments); };
    });
    wrapArrayMethod("toLocaleString", function (original) {
        return function toLocaleString() { return apply(original, this, arguments); };
    });

    // The engine compiles a pattern recursively, one level for each group,
    // and a pattern nested deeply enough overflows the stack. Every pattern
    // made from a string at run time is checked first (see
    // LibraryApi::patternProblem): by RegExp, RegExp.prototype.compile, and
    // the string methods that make a pattern of a string argument (split,
    // replace and replaceAll take a string as it is). A regular expression
    // object passes as it is: its pattern was checked when it was made, or
    // is a literal of the script's own text.
    var OriginalRegExp = RegExp;
    var regExpPrototype = OriginalRegExp.prototype;
    var construct = Reflect.construct;
    var SyntaxErrorType = SyntaxError;
    var getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
    var sourceOf = getOwnPropertyDescriptor(regExpPrototype, "source").get;
    var flagsOf = getOwnPropertyDescriptor(regExpPrototype, "flags").get;
    function isRegExp(value) {
        try { apply(sourceOf, value, []); return true; } catch (error) { return false; }
    }
    function checkedPattern(pattern) {
        var problem = native.patternProblem(pattern);
        if (problem)
            throw new SyntaxErrorType(problem);
        return pattern;
    }
    // A pattern argument's text, checked; undefined is the empty pattern.
    function patternText(pattern) {
        if (isRegExp(pattern))
            return checkedPattern(apply(sourceOf, pattern, []));
        return checkedPattern(pattern === undefined ? "" : StringObject(pattern));
    }
    function patternArguments(pattern, flags) {
        if (flags === undefined && isRegExp(pattern))
            flags = apply(flagsOf, pattern, []);
        return [patternText(pattern), flags];
    }
    function CheckedRegExp(pattern, flags) {
        return construct(OriginalRegExp, patternArguments(pattern, flags),
                         new.target === undefined ? OriginalRegExp : new.target);
    }
    CheckedRegExp.prototype = regExpPrototype;
    Object.setPrototypeOf(CheckedRegExp, OriginalRegExp);
    defineProperty(regExpPrototype, "constructor",
                   { value: CheckedRegExp, writable: true, configurable: true });
    function wrapMethod(prototype, name, wrap) {
        if (typeof prototype[name] === "function")
            defineProperty(prototype, name,
                           { value: wrap(prototype[name]), writable: true, configurable: true });
    }
    wrapMethod(regExpPrototype, "compile", function (original) {
        return function compile(pattern, flags) {
            return apply(original, this, patternArguments(pattern, flags));
        };
    });
    // An object with a method for symbol does the work itself, as the
    // standard says; it is called here, so that the engine does not read
    // the method a second time.
    function wrapStringMethod(name, symbol) {
        wrapMethod(StringObject.prototype, name, function (original) {
            return function (pattern) {
                if (isRegExp(pattern))
                    return apply(original, this, arguments);
                if (symbol !== undefined && pattern !== undefined && pattern !== null) {
                    var method = pattern[symbol];
                    if (method !== undefined && method !== null)
                        return apply(method, pattern, [this]);
                }
                var args = [patternText(pattern)];
                for (var i = 1; i < arguments.length; ++i)
                    args[i] = arguments[i];
                return apply(original, this, args);
            };
        });
    }
    wrapStringMethod("match", Symbol.match);
    wrapStringMethod("matchAll", Symbol.matchAll);
    wrapStringMethod("search", Symbol.search);
    return [library, invoke, makeBody, reader, CheckedRegExp];
}))JS";

const QString bootstrapName = QStringLiteral("torvo:bootstrap");

std::atomic<int> runtimeCount{0};

/*
 * The stack that one entry into the engine may take. The engine limits the
 * depth of script calls (to a fixed number of levels), not the stack they
 * use: calls that recurse through built-ins such as JSON.stringify reach
 * 2.3 MiB at that depth, and a thread with less stack left would crash.
 */
constexpr quintptr stackNeeded = 4 * 1024 * 1024;

QString describe(const Callee &callee)
{
    return callee.kind == Definition::Filter ? QStringLiteral("Script filter '%1'").arg(callee.name)
                                             : QStringLiteral("Script tag '%1'").arg(callee.name);
}

Torvo::Exception failure(const QString &subject, const QString &where, const QString &why)
{
    return Torvo::Exception(Torvo::SyntaxError,
                            QStringLiteral("%1 failed (%2): %3").arg(subject, where, why));
}

QString interruptedAfter(int limit)
{
    return QStringLiteral("interrupted after %1 ms").arg(limit);
}

void checkStack(const QString &subject, const QString &path)
{
    const quintptr left = Torvo::stackLeft();
    if (left < stackNeeded)
        throw failure(subject, path,
                      QStringLiteral("needs %1 KiB of free stack, and the thread has %2 KiB left")
                              .arg(stackNeeded / 1024)
                              .arg(left / 1024));
}

/*
 * Limits of a pattern made at run time. The engine compiles each level of
 * groups with a recursive call, at a few hundred bytes of stack each, and
 * takes time and memory for the length.
 */
constexpr int maxPatternDepth = 100;
constexpr qsizetype maxPatternLength = 65536;

// How deeply the groups of a pattern nest; "\(" and "(" in a class are
// characters, not groups.
int groupDepth(const QString &pattern)
{
    int depth = 0;
    int deepest = 0;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\')
            ++i;
        else if (inClass)
            inClass = c != u']';
        else if (c == u'[')
            inClass = true;
        else if (c == u'(')
            deepest = std::max(deepest, ++depth);
        else if (c == u')' && depth > 0)
            --depth;
    }
    return deepest;
}

// Filter names follow the template grammar; tag names are single words.
bool isFilterName(const QString &name)
{
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    });
}

bool isTagName(const QString &name)
{
    return !name.isEmpty() && std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.isSpace();
    });
}

} // namespace

/*
 * The native side of the global Library object. Its methods are called
 * only through the closures of the bootstrap, which check nothing: the
 * checks are here, and a wrong call throws a TypeError at the script's
 * line.
 */
class LibraryApi : public QObject
{
    Q_OBJECT
public:
    explicit LibraryApi(ScriptRuntime *runtime)
        : m_runtime(runtime)
    {
    }

    Q_INVOKABLE void addFilter(const QJSValue &name, const QJSValue &filter,
                               const QJSValue &options)
    {
        const QString method = QStringLiteral("Library.addFilter");
        if (!checkLoading(method) || !checkName(method, name, isFilterName(name.toString()),
                                                QStringLiteral("letters, digits and '_'"))
            || !checkFunction(method, filter))
            return;
        if (!options.isUndefined() && !options.isNull() && !options.isObject()) {
            typeError(QStringLiteral("%1: the options must be an object").arg(method));
            return;
        }
        Definition definition{Definition::Filter, name.toString(), {}, false};
        definition.isSafe = options.isObject()
                && options.property(QStringLiteral("isSafe")).toBool();
        m_runtime->define(definition, filter);
    }

    Q_INVOKABLE void addSimpleTag(const QJSValue &name, const QJSValue &tag)
    {
        const QString method = QStringLiteral("Library.addSimpleTag");
        if (checkLoading(method) && checkTagName(method, name) && checkFunction(method, tag))
            m_runtime->define({Definition::SimpleTag, name.toString(), {}, false}, tag);
    }

    Q_INVOKABLE void addBlockTag(const QJSValue &name, const QJSValue &endTag,
                                 const QJSValue &tag)
    {
        const QString method = QStringLiteral("Library.addBlockTag");
        if (!checkLoading(method) || !checkTagName(method, name) || !checkTagName(method, endTag)
            || !checkFunction(method, tag))
            return;
        if (name.toString() == endTag.toString()) {
            typeError(QStringLiteral("%1: the closing tag needs a name of its own").arg(method));
            return;
        }
        m_runtime->define({Definition::BlockTag, name.toString(), endTag.toString(), false}, tag);
    }

    Q_INVOKABLE QString escape(const QString &text) const { return m_runtime->escape(text); }

    Q_INVOKABLE QString renderBody(double frame)
    {
        return m_runtime->renderBody(quint64(frame));
    }

    // Why a regular expression may not be made of pattern, or nothing.
    Q_INVOKABLE QString patternProblem(const QString &pattern) const
    {
        if (groupDepth(pattern) > maxPatternDepth)
            return QStringLiteral("the pattern nests groups more than %1 levels deep")
                    .arg(maxPatternDepth);
        if (pattern.size() > maxPatternLength)
            return QStringLiteral("the pattern is longer than %1 characters")
                    .arg(maxPatternLength);
        return {};
    }

private:
    QJSEngine *engine() const { return m_runtime->m_engine.get(); }

    void typeError(const QString &message) const
    {
        engine()->throwError(QJSValue::TypeError, message);
    }

    bool checkLoading(const QString &method) const
    {
        if (m_runtime->m_loading)
            return true;
        engine()->throwError(QStringLiteral("%1 works only while the script loads").arg(method));
        return false;
    }

    bool checkName(const QString &method, const QJSValue &name, bool valid,
                   const QString &rule) const
    {
        if (name.isString() && valid)
            return true;
        typeError(QStringLiteral("%1: '%2' is not a name (%3)").arg(method, name.toString(), rule));
        return false;
    }

    bool checkTagName(const QString &method, const QJSValue &name) const
    {
        return checkName(method, name, isTagName(name.toString()),
                         QStringLiteral("one word without spaces"));
    }

    bool checkFunction(const QString &method, const QJSValue &function) const
    {
        if (function.isCallable())
            return true;
        typeError(QStringLiteral("%1: a function is needed").arg(method));
        return false;
    }

    ScriptRuntime *m_runtime;
};

ScriptRuntime::ScriptRuntime(const QString &path, const QString &source)
    : m_path(path)
    , m_scriptUrl(QUrl::fromLocalFile(path).toString())
    , m_engine(std::make_unique<QJSEngine>())
    , m_api(std::make_unique<LibraryApi>(this))
{
    QJSValue global = m_engine->globalObject();
    global.deleteProperty(QStringLiteral("Promise"));
    // A chain of proxies makes the engine recurse natively, one level for
    // each proxy, until the stack overflows.
    global.deleteProperty(QStringLiteral("Proxy"));
    QJSEngine::setObjectOwnership(m_api.get(), QJSEngine::CppOwnership);
    const QJSValue parts = m_engine->evaluate(QString::fromUtf8(bootstrapSource), bootstrapName)
                                   .call({m_engine->newQObject(m_api.get()),
                                          QJSValue(ScriptValues::safeMark)});
    global.setProperty(QStringLiteral("Library"), parts.property(0));
    m_invoke = parts.property(1);
    m_makeBody = parts.property(2);
    m_values = std::make_unique<ScriptValues>(m_engine.get(), parts.property(3));
    global.setProperty(QStringLiteral("RegExp"), parts.property(4));
    load(source);
    ++runtimeCount;
}

// Script values go before the engine that holds them.
ScriptRuntime::~ScriptRuntime()
{
    --runtimeCount;
    m_filters.clear();
    m_tags.clear();
    m_makeBody = QJSValue();
    m_invoke = QJSValue();
    m_values.reset();
}

int ScriptRuntime::count()
{
    return runtimeCount.load();
}

void ScriptRuntime::load(const QString &source)
{
    m_loading = true;
    const auto loaded = qScopeGuard([this] { m_loading = false; });
    const QString subject = QStringLiteral("Script library");
    checkStack(subject, m_path);

    CallWatch watch(m_engine.get());
    QStringList trace;
    const QJSValue result = m_engine->evaluate(source, m_path, 1, &trace);
    const QString why = trace.isEmpty() ? QString() : result.toString();
    if (watch.finish()) {
        m_engine->setInterrupted(false);
        throw failure(subject, m_path, interruptedAfter(watch.limit()));
    }
    if (trace.isEmpty())
        return;
    // Frames read "function:line:column:url", innermost first.
    const QString suffix = QLatin1Char(':') + m_scriptUrl;
    for (const QString &frame : std::as_const(trace)) {
        if (frame.endsWith(suffix))
            throw failure(subject, location(frame.chopped(suffix.size()).section(QLatin1Char(':'), -2, -2)),
                          why);
    }
    throw failure(subject, m_path, why);
}

// A later definition replaces an earlier one of the same name; filters
// and tags have names of their own.
void ScriptRuntime::define(const Definition &definition, const QJSValue &function)
{
    const bool isFilter = definition.kind == Definition::Filter;
    m_definitions.removeIf([&](const Definition &known) {
        return known.name == definition.name && (known.kind == Definition::Filter) == isFilter;
    });
    m_definitions.append(definition);
    (isFilter ? m_filters : m_tags).insert(definition.name, function);
}

QString ScriptRuntime::escape(const QString &text) const
{
    if (!m_frames.isEmpty())
        return (*m_frames.constLast()->escape)(text);
    static const Torvo::OutputStream plain;
    return plain.escape(text);
}

/*
 * A body function works only during the call of its own tag, and only
 * while no other call of this engine runs inside it: so a script cannot
 * keep a body to render later, nor make a body render itself through
 * another tag. An error in the body is kept to be rethrown as it was once
 * the script has returned (a C++ exception must not cross the engine's
 * frames); the script sees it as a JavaScript error.
 */
QString ScriptRuntime::renderBody(quint64 frameId)
{
    Frame *const frame = m_frames.isEmpty() ? nullptr : m_frames.constLast();
    if (!frame || frame->id != frameId || !frame->body) {
        m_engine->throwError(QStringLiteral("body() works only while its own tag runs"));
        return {};
    }
    if (frame->bodyError) {
        m_engine->throwError(QStringLiteral("the body failed before"));
        return {};
    }
    // The template's time is not the script's, for the first rendering: a
    // tag that renders its body once pays nothing for it. Further
    // renderings count, so that a script that renders its body without end
    // is interrupted all the same.
    const bool first = !frame->bodyRendered;
    frame->bodyRendered = true;
    if (first)
        frame->watch->suspend();
    const auto resume = qScopeGuard([frame, first] {
        if (first)
            frame->watch->resume();
    });
    try {
        return (*frame->body)();
    } catch (const Torvo::Exception &e) {
        frame->bodyError = std::current_exception();
        m_engine->throwError(e.message());
    } catch (...) {
        frame->bodyError = std::current_exception();
        m_engine->throwError(QStringLiteral("the body failed"));
    }
    return {};
}

QJSValue ScriptRuntime::scriptArguments(const QVariantList &arguments, const Frame &frame)
{
    QJSValue list = m_engine->newArray();
    quint32 index = 0;
    if (frame.body)
        list.setProperty(index++, m_makeBody.call({QJSValue(double(frame.id))}));
    for (const QVariant &argument : arguments)
        list.setProperty(index++, m_values->toScript(argument));
    return list;
}

// The line of the innermost frame of the script in an error's stack,
// whose lines read "function@url:line".
QString ScriptRuntime::scriptLine(const QJSValue &error) const
{
    if (!error.isObject())
        return {};
    const QString marker = QLatin1Char('@') + m_scriptUrl + QLatin1Char(':');
    const QStringList frames = error.property(QStringLiteral("stack")).toString().split(
            QLatin1Char('\n'));
    for (const QString &frame : frames) {
        const qsizetype at = frame.indexOf(marker);
        if (at >= 0)
            return frame.mid(at + marker.size());
    }
    return {};
}

QString ScriptRuntime::location(const QString &line) const
{
    return line.isEmpty() ? m_path : m_path + QLatin1Char(':') + line;
}

/*
 * The time one call may take: the plugin's limit, or less when the render
 * that calls has less time left under its sandbox's limit. A render whose
 * time is up stops here, before the call.
 */
int ScriptRuntime::callLimit(Torvo::Context *context)
{
    const int own = timeLimit();
    if (!context)
        return own;
    context->checkRenderTime();
    const qint64 left = context->renderTimeLeft().count();
    if (left < 0)
        return own;
    const int bounded = int(qBound(qint64(1), left, qint64(std::numeric_limits<int>::max())));
    return own > 0 ? qMin(own, bounded) : bounded;
}

QVariant ScriptRuntime::call(const Callee &callee, const QVariantList &arguments,
                             const Escape &escape, const RenderBody *body)
{
    const QString subject = describe(callee);
    const QJSValue function =
            (callee.kind == Definition::Filter ? m_filters : m_tags).value(callee.name);
    if (!function.isCallable())
        throw failure(subject, m_path, QStringLiteral("the script did not define it this time"));
    checkStack(subject, m_path);

    // Everything that may run script code happens under the watch: the
    // call, and reading the result or the error, whose getters are code.
    CallWatch watch(m_engine.get(), callLimit(callee.context));
    Frame frame{++m_lastFrameId, &escape, body, &watch, {}, false};
    m_frames.append(&frame);
    const auto pop = qScopeGuard([this] { m_frames.removeLast(); });
    QVariant value;
    bool failed = false;
    QString why;
    QString line;
    std::exception_ptr tooLarge;
    try {
        const QJSValue outcome = m_invoke.call({function, scriptArguments(arguments, frame)});
        // What the function threw, and what a getter of its result throws.
        if (!outcome.property(0).toBool())
            throw ScriptThrew{outcome.property(1)};
        try {
            value = m_values->fromScript(outcome.property(1));
        } catch (const UnusableValue &unusable) {
            failed = true;
            why = QStringLiteral("returned %1, which templates cannot use").arg(unusable.what);
        }
    } catch (const UnusableValue &unusable) {
        failed = true;
        why = QStringLiteral("cannot take %1").arg(unusable.what);
    } catch (const ScriptThrew &thrown) {
        failed = true;
        why = thrown.error.toString();
        line = scriptLine(thrown.error);
    } catch (const ConversionInterrupted &) {
    } catch (...) {
        // A value past the output limit, or one that memory could not
        // hold: rethrown once the watch is done.
        tooLarge = std::current_exception();
    }

    if (watch.finish()) {
        m_engine->setInterrupted(false);
        // Stopped by the render's time limit rather than its own.
        if (callee.context)
            callee.context->checkRenderTime();
        throw failure(subject, m_path, interruptedAfter(watch.limit()));
    }
    // Interrupted on behalf of the call around this one: that call reports.
    if (m_engine->isInterrupted())
        throw failure(subject, m_path, QStringLiteral("interrupted"));
    if (frame.bodyError)
        std::rethrow_exception(frame.bodyError);
    if (tooLarge)
        std::rethrow_exception(tooLarge);
    if (failed)
        throw failure(subject, location(line), why);
    return value;
}

} // namespace ScriptableTags

#include "scriptruntime.moc"
