// SPDX-License-Identifier: MIT
#ifndef TORVO_PARSER_H
#define TORVO_PARSER_H

#include <torvo/node.h>
#include <torvo/sourcelocation.h>
#include <torvo/token.h>
#include <torvo/torvo_export.h>

#include <QtCore/qobject.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qstringlist.h>

#include <memory>

namespace Torvo {

class Filter;
class TemplateImpl;
class ParserPrivate;

/**
 * Turns the tokens of one template into a node list.
 *
 * Text and `{{ }}` become TextNodes and VariableNodes; every block tag goes
 * to the node factory registered under its name by one of the opened tag
 * libraries.
 *
 * Node factories (AbstractNodeFactory::getNode()) use the parser while
 * they build their nodes: they take and put back tokens, parse their
 * bodies up to their closing tags, look up filters and load further
 * libraries. A tag with a body and an optional middle tag reads:
 *
 * \code
 * // {% ifweekend %}...{% else %}...{% endifweekend %}
 * auto node = std::make_unique<IfWeekendNode>();
 * node->setWeekend(p->parse(node.get(), {QStringLiteral("else"), QStringLiteral("endifweekend")}));
 * if (p->takeNextToken().content == QLatin1String("else")) {
 *     node->setWeekday(p->parse(node.get(), QStringLiteral("endifweekend")));
 *     p->removeNextToken(); // the closing tag
 * }
 * return node.release(); // held until here, so that an error does not leak it
 * \endcode
 *
 * The parent of a parser is the TemplateImpl being compiled; a parser lives
 * for one compile, on one thread. TemplateImpl::setContent() makes it;
 * applications do not.
 */
class TORVO_EXPORT Parser : public QObject
{
    Q_OBJECT
public:
    /**
     * A parser of \p tokenList for the template \p parent.
     *
     * Opens the engine's default libraries. A parser whose parent is not a
     * template, or whose template's engine is gone, opens none: text and
     * variables still parse, tags and filters are unknown.
     *
     * \throws Exception when a default library is missing or not allowed
     * by the template's sandbox policy (SandboxError).
     */
    Parser(const QList<Token> &tokenList, QObject *parent);
    /// As Parser(const QList<Token> &, QObject *), for tokens cut from
    /// \p templateText, which sourceText() gives out.
    Parser(const QString &templateText, const QList<Token> &tokenList, QObject *parent);
    /// Destroys the parser and the node factories it received.
    ~Parser() override;

    /**
     * Parses until a block tag whose name is in \p stopAt or, with an
     * empty \p stopAt, until the end; the nodes become children of
     * \p parent.
     *
     * The stop tag is put back, for the caller to take (takeNextToken())
     * or drop (removeNextToken()).
     *
     * \throws Exception for an error in the tokens parsed, located at its
     * token; UnclosedBlockTagError when the tokens end before a stop tag;
     * SyntaxError when block tags nest too deeply.
     */
    NodeList parse(Node *parent, const QStringList &stopAt = {});
    /// As parse(Node *, const QStringList &), with the template as the
    /// parent of the nodes: for a template's top-level list.
    NodeList parse(TemplateImpl *parent, const QStringList &stopAt = {});
    /// As parse(Node *, const QStringList &), up to the one block tag
    /// called \p stopAt.
    NodeList parse(Node *parent, const QString &stopAt);

    /// Whether any token is left to parse.
    [[nodiscard]] bool hasNextToken() const;
    /// Takes the next token from the list; an empty text token when none is left.
    Token takeNextToken();
    /// Drops the next token, such as a closing tag; does nothing when none is left.
    void removeNextToken();
    /// Puts \p token in front of the tokens left, to be parsed next.
    void prependToken(const Token &token);

    /**
     * The template text as written from \p position for \p length UTF-16
     * units, such as the span of tokens (Token::position, Token::length).
     *
     * What a tag that outputs its body unparsed writes. A null string when
     * the parser has no text or the span lies outside it; an empty one for
     * a span of length 0.
     */
    [[nodiscard]] QString sourceText(qsizetype position, qsizetype length) const;

    /// Drops tokens up to and including the block tag whose content is
    /// \p tag; throws Exception (UnclosedBlockTagError) when there is none.
    void skipPast(const QString &tag);

    /// The filter called \p name from the opened libraries; throws
    /// Exception (UnknownFilterError) when there is none.
    [[nodiscard]] QSharedPointer<Filter> getFilter(const QString &name) const;

    /**
     * Opens the library called \p name for the rest of this template, as
     * `{% load %}` does; a later library wins on equal tag and filter names.
     *
     * \throws Exception when there is no such library (see
     * Engine::loadLibrary()), or SandboxError when the template's sandbox
     * policy does not allow it.
     */
    void loadLib(const QString &name);

    /// The 0-based line of the variable or block tag being parsed; -1 outside one.
    [[nodiscard]] int currentLineNumber() const;
    /// Whether the template being compiled has strict variables
    /// (TemplateImpl::strictVariables()).
    [[nodiscard]] bool strictVariables() const;

    /**
     * Notes that the template being compiled loads the template called
     * \p name when it renders (as a parent or an included template).
     *
     * A cache that reloads changed templates then reloads this one with it
     * (TemplateImpl::templateDependencies()). Each name is kept once.
     */
    void addTemplateDependency(const QString &name);
    /// The names noted with addTemplateDependency(), in order.
    [[nodiscard]] QStringList templateDependencies() const;

    /**
     * The name of a block tag, by which the parser finds its factory: the
     * tag's content up to the first space.
     *
     * Only a space ends it; a tab belongs to the name.
     */
    [[nodiscard]] static QString tagName(const QString &tagContent);

    /// Throws the error (InvalidBlockTagError) for a tag \p command that
    /// no library provides, found at \p token while the tags of \p stopAt
    /// were expected.
    [[noreturn]] void invalidBlockTag(const Token &token, const QString &command,
                                      const QStringList &stopAt = {});

    /// Where \p token stands in the template being parsed, for an error
    /// about a token other than the tag's own (a closing tag, say).
    [[nodiscard]] SourceLocation sourceLocation(const Token &token) const;

private:
    Q_DECLARE_PRIVATE(Parser)
    std::unique_ptr<ParserPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_PARSER_H
