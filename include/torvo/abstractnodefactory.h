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

/*
 * Builds the node of one block tag. A tag library registers a factory under
 * each tag name it provides; the parser calls getNode() with the tag's whole
 * content («for item in items») for every tag of that name. A tag with a
 * body parses it with Parser::parse() up to its closing tags.
 *
 * Errors are reported by throwing Exception; the parser adds the tag's line
 * and the template's name.
 */
class TORVO_EXPORT AbstractNodeFactory : public QObject
{
    Q_OBJECT
public:
    explicit AbstractNodeFactory(QObject *parent = nullptr);
    ~AbstractNodeFactory() override;

    [[nodiscard]] virtual Node *getNode(const QString &tagContent, Parser *p) const = 0;

    /// Receives the engine of the template being compiled, before any getNode().
    virtual void assignEngine(Engine *engine);

protected:
    /// Splits tag content at white space, keeping quoted sections whole:
    /// «with x="a b" y» gives «with», «x="a b"», «y».
    Q_INVOKABLE QStringList smartSplit(const QString &str) const;

    /// One FilterExpression for each string, in order.
    [[nodiscard]] QList<FilterExpression> getFilterExpressionList(const QStringList &list,
                                                                  Parser *p) const;

private:
    Q_DECLARE_PRIVATE(AbstractNodeFactory)
    std::unique_ptr<AbstractNodeFactoryPrivate> d_ptr;
};

} // namespace Torvo

#endif // TORVO_ABSTRACTNODEFACTORY_H
