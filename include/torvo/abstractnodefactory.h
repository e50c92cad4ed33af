// SPDX-License-Identifier: MIT
#ifndef TORVO_ABSTRACTNODEFACTORY_H
#define TORVO_ABSTRACTNODEFACTORY_H

#include <torvo/filterexpression.h>
#include <torvo/torvo_export.h>

#include <QtCore/qobject.h>
#include <QtCore/qstringlist.h>

#include <memory>

namespace Torvo {

class Engine;
class Node;
class Parser;
class AbstractNodeFactoryPrivate;

/**
 * Builds the node of one block tag.
 *
 * A tag library (TagLibraryInterface) hands out a factory under each tag
 * name it provides; the parser calls getNode() with the tag's whole content
 * («greet user.name» for `{% greet user.name %}`) for every tag of that
 * name in the template it compiles. A tag with a body parses it with
 * Parser::parse() up to its closing tags.
 *
 * \code
 * class GreetFactory : public Torvo::AbstractNodeFactory
 * {
 *     Q_OBJECT
 * public:
 *     Torvo::Node *getNode(const QString &tagContent, Torvo::Parser *p) const override
 *     {
 *         const QStringList parts = smartSplit(tagContent); // "greet", "user.name"
 *         if (parts.size() != 2)
 *             throw Torvo::Exception(Torvo::SyntaxError,
 *                                    QStringLiteral("greet takes one argument"));
 *         return new GreetNode(Torvo::FilterExpression(parts.at(1), p));
 *     }
 * };
 * \endcode
 *
 * Errors are reported by throwing Exception; the parser adds the tag's line
 * and the template's name. Each compile gets factories of its own from the
 * library and deletes them when it ends, so a factory serves one thread.
 */
class TORVO_EXPORT AbstractNodeFactory : public QObject
{
    Q_OBJECT
public:
    /// A factory owned by \p parent, if any.
    explicit AbstractNodeFactory(QObject *parent = nullptr);
    /// Destroys the factory.
    ~AbstractNodeFactory() override;

    /**
     * The node for a tag whose content (the text between `{%` and `%}`,
     * trimmed) is \p tagContent, parsed with \p p.
     *
     * The node need not have a parent: the parser makes it a child of the
     * node or template being parsed. A factory that parses a body gives the
     * node as the body's parent (Parser::parse()). Must not return null.
     *
     * \throws Exception (usually SyntaxError) on bad syntax;
     * the parser locates it at the tag.
     */
    [[nodiscard]] virtual Node *getNode(const QString &tagContent, Parser *p) const = 0;

    /// Receives the engine of the template being compiled (null when it has
    /// none), before any getNode(); does nothing by default.
    virtual void assignEngine(Engine *engine);

protected:
    /// Splits tag content at white space, keeping quoted sections whole:
    /// «with x="a b" y» gives «with», «x="a b"», «y»; see Torvo::smartSplit().
    Q_INVOKABLE QStringList smartSplit(const QString &str) const;

    /// One FilterExpression for each string of \p list, in order, parsed
    /// with \p p; throws Exception as the FilterExpression constructor does.
    [[nodiscard]] QList<FilterExpression> getFilterExpressionList(const QStringList &list,
                                                                  Parser *p) const;

private:
    Q_DECLARE_PRIVATE(AbstractNodeFactory)
    std::unique_ptr<AbstractNodeFactoryPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_ABSTRACTNODEFACTORY_H
