// SPDX-License-Identifier: MIT
#ifndef TORVO_TEXTNODE_H
#define TORVO_TEXTNODE_H

#include <torvo/node.h>

namespace Torvo {

/// Literal template text, written as it is.
class TORVO_EXPORT TextNode : public Node
{
    Q_OBJECT
public:
    explicit TextNode(const QString &content, QObject *parent = nullptr);
    ~TextNode() override;

    void render(OutputStream *stream, Context *c) const override;

private:
    QString m_content;
};

} // namespace Torvo

#endif // TORVO_TEXTNODE_H
