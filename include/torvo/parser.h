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

/*
 * Turns the tokens of one template into a node list. Text and {{ }} become
 * TextNodes and VariableNodes; every block tag goes to the node factory
 * registered under its name by one of the opened tag libraries.
 *
 * Node factories use the parser while they build their nodes: they take and
 * put back tokens, parse their bodies up to their closing tags, look up
 * filters and load further libraries. The parent of a parser is the
 * TemplateImpl being compiled; a parser lives for one compile.
 */
class TORVO_EXPORT Parser : public QObject
{
    Q_OBJECT
public:
    /// Opens the engine's default libraries; throws Exception when one is missing.
    Parser(const QList<Token> &tokenList, QObject *parent);
    ~Parser() override;

    /// Parses until a block tag whose name is in stopAt (put back for the
    /// caller to take) or, with an empty stopAt, until the end.
    NodeList parse(Node *parent, const QStringList &stopAt = {});
    NodeList parse(TemplateImpl *parent, const QStringList &stopAt = {});
    NodeList parse(Node *parent, const QString &stopAt);

    [[nodiscard]] bool hasNextToken() const;
    Token takeNextToken();
    void removeNextToken();
    void prependToken(const Token &token);

    /// Drops tokens up to and including the block tag whose content is tag.
    void skipPast(const QString &tag);

    /// The filter of that name from the opened libraries; throws when there is none.
    [[nodiscard]] QSharedPointer<Filter> getFilter(const QString &name) const;

    /// Opens one more library, for the rest of this template.
    void loadLib(const QString &name);

    /// The 0-based line of the variable or block tag being parsed; -1 outside one.
    [[nodiscard]] int currentLineNumber() const;
    /// Whether the template being compiled has strict variables
    /// (TemplateImpl::strictVariables()).
    [[nodiscard]] bool strictVariables() const;

    /*
     * Notes that the template being compiled loads the template called
     * name when it renders (as a parent or an included template), so that a
     * cache that reloads changed templates reloads this one with it.
     */
    void addTemplateDependency(const QString &name);
    [[nodiscard]] QStringList templateDependencies() const;

    /// Throws the error for a tag that no library provides.
    [[noreturn]] void invalidBlockTag(const Token &token, const QString &command,
                                      const QStringList &stopAt = {});

    /// Where token stands in the template being parsed, for an error about
    /// a token other than the tag's own (a closing tag, say).
    [[nodiscard]] SourceLocation sourceLocation(const Token &token) const;

private:
    Q_DECLARE_PRIVATE(Parser)
    std::unique_ptr<ParserPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_PARSER_H
