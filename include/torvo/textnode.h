// SPDX-License-Identifier: MIT
#ifndef TORVO_TEXTNODE_H
#define TORVO_TEXTNODE_H

#include <torvo/node.h>

namespace Torvo {

/**
 * Literal template text, written as it is.
 *
 * The parser makes one for the text between constructs; tags may make
 * their own for text they write.
 */
class TORVO_EXPORT TextNode : public Node
{
    Q_OBJECT
public:
    /// A node that writes \p content, owned by \p parent.
    explicit TextNode(const QString &content, QObject *parent = nullptr);
    /// Destroys the node.
    ~TextNode() override;

    /// Writes the text unescaped into \p stream; \p c plays no part.
    void render(OutputStream *stream, Context *c) const override;

private:
    QString m_content;
};

} // namespace Torvo

#endif // TORVO_TEXTNODE_H
