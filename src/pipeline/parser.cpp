// SPDX-License-Identifier: MIT
#include <torvo/abstractnodefactory.h>
#include <torvo/engine.h>
#include <torvo/exception.h>
#include <torvo/filter.h>
#include <torvo/filterexpression.h>
#include <torvo/parser.h>
#include <torvo/util.h>
#include <torvo/taglibraryinterface.h>
#include <torvo/template.h>
#include <torvo/textnode.h>
#include <torvo/variablenode.h>

#include "engine/engine_p.h"
#include "expressions/filtersource_p.h"
#include "pipeline/parser_p.h"

#include <QtCore/qscopeguard.h>
#include <QtCore/qset.h>
#include <QtCore/qvarlengtharray.h>

#include <algorithm>
#include <limits>

namespace Torvo {

namespace {

// Block tags may nest this deep. Parsing a body recurses through its tag's
// factory, so the bound keeps absurdly nested input from exhausting the stack.
constexpr int maxNestingDepth = 256;

// A 0-based line or column of the lexer as editors count, from 1.
int countedFromOne(int zeroBased)
{
    return zeroBased < std::numeric_limits<int>::max() ? zeroBased + 1 : zeroBased;
}

/*
 * The nodes of one list while it is parsed. The list is made once they are
 * all there, at its final size: most bodies hold a few nodes, and a list
 * grown node by node costs more allocations than its nodes' pointers.
 */
using PendingNodes = QVarLengthArray<Node *, 16>;

/*
 * The names of the tags that end the list being parsed, held by the caller:
 * a body that ends at one tag, as most do, needs no list made for it.
 */
class StopTags
{
public:
    StopTags(const QStringList &names)
        : m_first(names.constData())
        , m_count(names.size())
    {
    }
    StopTags(const QString &name)
        : m_first(&name)
        , m_count(1)
    {
    }

    [[nodiscard]] bool isEmpty() const { return m_count == 0; }
    [[nodiscard]] bool contains(const QString &name) const
    {
        return std::find(m_first, m_first + m_count, name) != m_first + m_count;
    }
    [[nodiscard]] QStringList toList() const { return QStringList(m_first, m_first + m_count); }

private:
    const QString *m_first;
    qsizetype m_count;
};

// Where the name of a tag ends in its content: at the first space.
qsizetype tagNameLength(QStringView tagContent)
{
    const qsizetype space = tagContent.indexOf(QLatin1Char(' '));
    return space < 0 ? tagContent.size() : space;
}

/*
 * The first word of a tag's content, for finding its factory and comparing
 * with the tags that end a body: it reads the token's text in place, so it
 * must not outlive the token nor be kept.
 */
QString tagNameIn(const Token &token)
{
    const qsizetype length = tagNameLength(token.content);
    if (length == token.content.size())
        return token.content;
    return QString::fromRawData(token.content.constData(), length);
}

NodeList toNodeList(const PendingNodes &nodes)
{
    return NodeList(QList<Node *>(nodes.cbegin(), nodes.cend()));
}

} // namespace

class ParserPrivate : public FilterSource
{
public:
    explicit ParserPrivate(Parser *parser)
        : q_ptr(parser)
    {
    }

    ~ParserPrivate() override { qDeleteAll(ownedFactories); }

    static ParserPrivate *get(Parser *parser) { return parser->d_func(); }
    // The parser of an expression, as the expression sees it.
    static const FilterSource *filterSource(const Parser *parser)
    {
        return parser ? parser->d_func() : nullptr;
    }
    [[nodiscard]] QSharedPointer<Filter> filter(const QString &name) const override;
    [[nodiscard]] int currentLineNumber() const override { return currentLine; }

    [[nodiscard]] Engine *engine() const;
    [[nodiscard]] QString templateName() const override;
    [[nodiscard]] SourceLocation locationOf(const Token &token) const;
    void openLibrary(TagLibraryInterface *library);
    void checkLibraryAllowed(Engine *engine, const QString &name) const;

    NodeList parse(QObject *parent, StopTags stopAt);
    void extendNodeList(PendingNodes &list, Node *node, const Token &token) const;
    Node *blockNode(const Token &token, const QString &command, QObject *parent,
                    StopTags stopAt);
    Node *variableNode(const Token &token, QObject *parent);
    [[noreturn]] void fail(Error code, const QString &description, const Token &token) const;
    void decorate(Exception &e, const Token &token) const;

    [[nodiscard]] bool hasNextToken() const { return next < tokens.size(); }
    // Moves the next token out of its slot, which the token list alone
    // holds once the lexer's list is gone.
    Token takeNextToken() { return std::move(tokens[next++]); }
    // The next token for a node factory, which may keep its text anywhere:
    // a text token's own, not a view into the template text.
    Token takeNextTokenToKeep()
    {
        Token token = takeNextToken();
        if (textTokensAreViews && token.type == TextToken && !token.content.isEmpty())
            token.content = QString(token.content.constData(), token.content.size());
        return token;
    }
    void putBack(const Token &token);

    Q_DECLARE_PUBLIC(Parser)
    Parser *const q_ptr;
    // The tokens in text order, those from next on still to parse. The
    // list shares the lexer's; a token put back takes the slot before next.
    QList<Token> tokens;
    qsizetype next = 0;
    QHash<QString, AbstractNodeFactory *> nodeFactories;
    // Every factory received, also those replaced by a later library.
    QSet<AbstractNodeFactory *> ownedFactories;
    QHash<QString, QSharedPointer<Filter>> filters;
    // The text the tokens were cut from, if the parser was given it.
    QString source;
    // Whether the text tokens read source in place (setTextTokensAreViews()).
    bool textTokensAreViews = false;
    int depth = 0;
    QString nameWhileParsing; // the template's, while depth > 0
    int currentLine = -1; // of the token being parsed
    QStringList templateDependencies;
};

Engine *ParserPrivate::engine() const
{
    Q_Q(const Parser);
    auto *t = qobject_cast<TemplateImpl *>(q->parent());
    return t ? t->engine() : nullptr;
}

// A template under a sandbox policy opens the libraries it allows only.
void ParserPrivate::checkLibraryAllowed(Engine *engine, const QString &name) const
{
    Q_Q(const Parser);
    const auto *t = qobject_cast<const TemplateImpl *>(q->parent());
    if (t && t->hasSandboxPolicy())
        EnginePrivate::get(engine)->checkLibraryAllowed(name, t->sandboxPolicy());
}

// Asked for each node and expression: while a parse runs, the name read
// as it began.
QString ParserPrivate::templateName() const
{
    Q_Q(const Parser);
    if (depth > 0)
        return nameWhileParsing;
    return q->parent() ? q->parent()->objectName() : QString();
}

SourceLocation ParserPrivate::locationOf(const Token &token) const
{
    return {templateName(), countedFromOne(token.lineNumber), countedFromOne(token.column)};
}

// Takes over the library's node factories and filters; a library opened
// later wins on equal names. A factory or filter handed out under several
// names is owned once.
void ParserPrivate::openLibrary(TagLibraryInterface *library)
{
    Engine *const e = engine();
    const auto factories = library->nodeFactories(QString());
    for (auto it = factories.cbegin(); it != factories.cend(); ++it) {
        if (ownedFactories.contains(it.value()))
            continue;
        it.value()->assignEngine(e);
        ownedFactories.insert(it.value());
    }
    for (auto it = factories.cbegin(); it != factories.cend(); ++it)
        nodeFactories.insert(it.key(), it.value());

    const auto libraryFilters = library->filters(QString());
    QHash<Filter *, QSharedPointer<Filter>> shared;
    for (auto it = libraryFilters.cbegin(); it != libraryFilters.cend(); ++it) {
        QSharedPointer<Filter> &filter = shared[it.value()];
        if (!filter) {
            it.value()->resetState();
            filter.reset(it.value());
        }
        filters.insert(it.key(), filter);
    }
}

/*
 * Throws the error of a token whose message names the token's line and the
 * template after the description: "<description>, line N, <template>".
 */
void ParserPrivate::fail(Error code, const QString &description, const Token &token) const
{
    Exception e(code, description);
    decorate(e, token);
    throw e;
}

/*
 * Adds the token's line and the template to the message of an error that
 * arose while the token was parsed, and locates the error at the token.
 * An error already placed (one from a tag inside the token's body, passing
 * out through each enclosing tag) keeps its message and place.
 */
void ParserPrivate::decorate(Exception &e, const Token &token) const
{
    if (e.location().line > 0)
        return;
    const SourceLocation location = locationOf(token);
    e.setMessage(QStringLiteral("%1, line %2, %3")
                         .arg(e.message(), QString::number(token.lineNumber),
                              location.templateName));
    e.setLocation(location);
}

void ParserPrivate::putBack(const Token &token)
{
    if (next > 0)
        tokens[--next] = token;
    else
        tokens.prepend(token);
}

// Appends the node made for token, which from then on knows where it stands.
void ParserPrivate::extendNodeList(PendingNodes &list, Node *node, const Token &token) const
{
    node->setSourceLocation(locationOf(token));
    if (node->requiresLeadingPosition() && toNodeList(list).containsNonText()) {
        Exception e(SyntaxError, QStringLiteral("Node appeared twice in template: %1")
                                         .arg(QLatin1String(node->metaObject()->className())));
        e.setLocation(locationOf(token));
        throw e;
    }
    list.append(node);
}

Node *ParserPrivate::variableNode(const Token &token, QObject *parent)
{
    Q_Q(Parser);
    const auto restoreLine = qScopeGuard([this, line = currentLine] { currentLine = line; });
    currentLine = token.lineNumber;
    if (token.content.isEmpty()) {
        const QString following = hasNextToken() ? tokens.at(next).content.left(20) : QString();
        fail(EmptyVariableError, QStringLiteral("Empty variable before \"%1\"").arg(following),
             token);
    }
    try {
        FilterExpression expression(token.content, q);
        expression.setStrict(q->strictVariables());
        return new VariableNode(expression, parent);
    } catch (Exception &e) {
        decorate(e, token);
        throw;
    }
}

Node *ParserPrivate::blockNode(const Token &token, const QString &command, QObject *parent,
                              StopTags stopAt)
{
    Q_Q(Parser);
    if (command.isEmpty()) {
        const QString following = hasNextToken() ? tokens.at(next).content.left(20) : QString();
        fail(EmptyBlockTagError, QStringLiteral("Empty block tag before \"%1\"").arg(following),
             token);
    }
    const AbstractNodeFactory *factory = nodeFactories.value(command);
    if (!factory)
        q->invalidBlockTag(token, command, stopAt.toList());
    // The factory's own expressions are made on its tag's line, also after
    // it has parsed its body.
    const auto restoreLine = qScopeGuard([this, line = currentLine] { currentLine = line; });
    currentLine = token.lineNumber;
    Node *node = nullptr;
    try {
        node = factory->getNode(token.content, q);
    } catch (Exception &e) {
        decorate(e, token);
        throw;
    }
    if (!node)
        fail(EmptyBlockTagError, QStringLiteral("Failed to get node from %1").arg(command), token);
    node->setParent(parent);
    return node;
}

NodeList ParserPrivate::parse(QObject *parent, StopTags stopAt)
{
    if (depth >= maxNestingDepth)
        throw Exception(SyntaxError,
                        QStringLiteral("Block tags nested more than %1 levels deep").arg(maxNestingDepth));
    // A template compiled while a render runs deep in the stack (an
    // included one) has less stack than the bound assumes.
    checkNestingDepth(QStringLiteral("Block tags"));
    if (depth == 0)
        nameWhileParsing = templateName();
    ++depth;
    const auto leave = qScopeGuard([this] { --depth; });

    PendingNodes nodeList;
    while (hasNextToken()) {
        const Token token = takeNextToken();
        switch (token.type) {
        case TextToken:
            extendNodeList(nodeList, new TextNode(token.content, parent), token);
            break;
        case VariableToken:
            extendNodeList(nodeList, variableNode(token, parent), token);
            break;
        default: {
            const QString command = tagNameIn(token);
            if (stopAt.contains(command)) {
                putBack(token);
                return toNodeList(nodeList);
            }
            extendNodeList(nodeList, blockNode(token, command, parent, stopAt), token);
        }
        }
    }
    if (!stopAt.isEmpty())
        throw Exception(UnclosedBlockTagError,
                        QStringLiteral("Unclosed tag in template %1. Expected one of: (%2)")
                                .arg(templateName(), stopAt.toList().join(QLatin1Char(' '))));
    return toNodeList(nodeList);
}

/*
 * A parser opens the engine's default libraries as it is made. A template
 * whose engine is gone (or a parser without a template) opens none: text
 * and variables still parse, tags and filters are unknown.
 */
Parser::Parser(const QList<Token> &tokenList, QObject *parent)
    : Parser(QString(), tokenList, parent)
{
}

Parser::Parser(const QString &templateText, const QList<Token> &tokenList, QObject *parent)
    : QObject(parent)
    , d_ptr(std::make_unique<ParserPrivate>(this))
{
    Q_D(Parser);
    d->source = templateText;
    d->tokens = tokenList;

    Engine *engine = d->engine();
    if (!engine)
        return;
    const QStringList libraries = engine->defaultLibraries();
    for (const QString &name : libraries)
        d->checkLibraryAllowed(engine, name);
    engine->loadDefaultLibraries();
    for (const QString &name : libraries) {
        if (TagLibraryInterface *library = engine->loadLibrary(name))
            d->openLibrary(library);
    }
}

Parser::~Parser() = default;

void setTextTokensAreViews(Parser *parser)
{
    ParserPrivate::get(parser)->textTokensAreViews = true;
}

NodeList Parser::parse(Node *parent, const QStringList &stopAt)
{
    return d_func()->parse(parent, stopAt);
}

NodeList Parser::parse(TemplateImpl *parent, const QStringList &stopAt)
{
    return d_func()->parse(parent, stopAt);
}

NodeList Parser::parse(Node *parent, const QString &stopAt)
{
    return d_func()->parse(parent, stopAt);
}

bool Parser::hasNextToken() const
{
    return d_func()->hasNextToken();
}

// Taking from an empty list gives an empty text token.
Token Parser::takeNextToken()
{
    Q_D(Parser);
    return d->hasNextToken() ? d->takeNextTokenToKeep() : Token{TextToken, 0, QString()};
}

void Parser::removeNextToken()
{
    Q_D(Parser);
    if (d->hasNextToken())
        ++d->next;
}

void Parser::prependToken(const Token &token)
{
    d_func()->putBack(token);
}

void Parser::skipPast(const QString &tag)
{
    Q_D(Parser);
    while (d->hasNextToken()) {
        const Token token = d->takeNextToken();
        if (token.type == BlockToken && token.content == tag)
            return;
    }
    throw Exception(UnclosedBlockTagError, QStringLiteral("No closing tag found for %1").arg(tag));
}

QString Parser::sourceText(qsizetype position, qsizetype length) const
{
    Q_D(const Parser);
    if (position < 0 || length < 0 || position > d->source.size()
        || length > d->source.size() - position)
        return QString();
    // A span of nothing is an empty text, not "no text".
    return length == 0 ? QStringLiteral("") : d->source.mid(position, length);
}

QSharedPointer<Filter> ParserPrivate::filter(const QString &name) const
{
    const auto it = filters.constFind(name);
    if (it == filters.cend())
        throw Exception(UnknownFilterError, QStringLiteral("Unknown filter: %1").arg(name));
    return *it;
}

QSharedPointer<Filter> Parser::getFilter(const QString &name) const
{
    return d_func()->filter(name);
}

FilterExpression::FilterExpression(const QString &text, Parser *parser)
    : FilterExpression(ParserPrivate::filterSource(parser), text)
{
}

void Parser::loadLib(const QString &name)
{
    Q_D(Parser);
    Engine *engine = d->engine();
    if (!engine)
        throw Exception(SyntaxError, QStringLiteral("Plugin library '%1' not found.").arg(name));
    d->checkLibraryAllowed(engine, name);
    if (TagLibraryInterface *library = engine->loadLibrary(name))
        d->openLibrary(library);
}

int Parser::currentLineNumber() const
{
    return d_func()->currentLine;
}

bool Parser::strictVariables() const
{
    const auto *t = qobject_cast<const TemplateImpl *>(parent());
    return t && t->strictVariables();
}

void Parser::addTemplateDependency(const QString &name)
{
    Q_D(Parser);
    if (!d->templateDependencies.contains(name))
        d->templateDependencies.append(name);
}

QStringList Parser::templateDependencies() const
{
    return d_func()->templateDependencies;
}

// The first word; left() of a content without a space shares its text.
QString Parser::tagName(const QString &tagContent)
{
    return tagContent.left(tagNameLength(tagContent));
}

/*
 * The message names the tag's line; the description, for callers that show
 * the location themselves, does not.
 */
void Parser::invalidBlockTag(const Token &token, const QString &command, const QStringList &stopAt)
{
    Q_D(Parser);
    const QString line = QString::number(token.lineNumber);
    const QString expected = stopAt.join(QLatin1String("', '"));
    Exception e(InvalidBlockTagError,
                stopAt.isEmpty()
                        ? QStringLiteral("Invalid block tag on line %1: '%2''. Did you forget to "
                                         "register or load this tag?")
                                  .arg(line, command)
                        : QStringLiteral("Invalid block tag on line %1: '%2', expected '%3'")
                                  .arg(line, command, expected));
    e.setDescription(stopAt.isEmpty()
                             ? QStringLiteral("Invalid block tag: '%1'. Did you forget to register "
                                              "or load this tag?")
                                       .arg(command)
                             : QStringLiteral("Invalid block tag: '%1', expected '%2'")
                                       .arg(command, expected));
    e.setLocation(d->locationOf(token));
    throw e;
}

SourceLocation Parser::sourceLocation(const Token &token) const
{
    return d_func()->locationOf(token);
}

} // namespace Torvo
