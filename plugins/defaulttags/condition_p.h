// SPDX-License-Identifier: MIT
#ifndef TORVO_DEFAULTTAGS_CONDITION_P_H
#define TORVO_DEFAULTTAGS_CONDITION_P_H

#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

#include <memory>

namespace Torvo {
class Context;
class Parser;
} // namespace Torvo

namespace Torvo::DefaultTags {

/*
 * The condition of an if or elif tag, compiled into a tree of operators
 * over operands: «a and not b», «user.age >= 18», «"x" in items|first».
 */
class Condition
{
public:
    /*
     * Compiles the words of a condition (the tag's content after its name,
     * as smartSplit cuts it). Each word that is not an operator is an
     * operand, a filter expression built with parser. Throws Exception with
     * SyntaxError on a malformed condition.
     */
    [[nodiscard]] static std::unique_ptr<Condition> parse(const QStringList &words, Parser *parser);

    virtual ~Condition();
    Condition(const Condition &) = delete;
    Condition &operator=(const Condition &) = delete;

    /// The value of the condition: an operand's value, or the result of an
    /// operator (and, or give one of their operands, as in Python).
    [[nodiscard]] virtual QVariant evaluate(Context *c) const = 0;

    /// Whether the value of the condition is true; an operand may tell
    /// without making its value.
    [[nodiscard]] virtual bool isTrue(Context *c) const;

    /// How deep operators are nested in the condition: 1 for an operand.
    [[nodiscard]] int depth() const { return m_depth; }

protected:
    explicit Condition(int depth = 1);

private:
    int m_depth;
};

} // namespace Torvo::DefaultTags

#endif // TORVO_DEFAULTTAGS_CONDITION_P_H
