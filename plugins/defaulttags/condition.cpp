// SPDX-License-Identifier: MIT
#include "condition_p.h"

#include "tags_p.h"
#include "values_p.h"

#include <torvo/util.h>

#include <algorithm>
#include <vector>

namespace Torvo::DefaultTags {

namespace {

using Evaluation = QVariant (*)(const Condition &first, const Condition *second, Context *c);

// Python's comparisons raise for values without an order; in a condition
// that makes the comparison false.
template<bool (*accepts)(int)>
QVariant comparison(const Condition &first, const Condition *second, Context *c)
{
    const QVariant left = first.evaluate(c);
    const std::optional<int> order = compareValues(left, second->evaluate(c));
    return order && accepts(*order);
}

bool isAbove(int order)
{
    return order > 0;
}

bool isAboveOrEqual(int order)
{
    return order >= 0;
}

bool isBelow(int order)
{
    return order < 0;
}

bool isBelowOrEqual(int order)
{
    return order <= 0;
}

/*
 * The operators of conditions, with the binding powers of Python's
 * precedence, as in Django's if tag; a higher power binds more tightly:
 *
 *   or                                 6  infix
 *   and                                7  infix
 *   not                                8  prefix
 *   in, not in                         9  infix
 *   is, is not, ==, !=, >, >=, <, <=  10  infix
 *
 * «not» followed by «in», and «is» followed by «not», are read as one
 * operator. Both «in» and «not in» are false when containment makes no
 * sense for the values (a number in a string, anything in a missing value).
 */
struct Operator
{
    const char *name;
    int bindingPower;
    bool isPrefix;
    Evaluation evaluate;
};

const Operator operators[] = {
        {"or", 6, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant left = x.evaluate(c);
             return variantIsTrue(left) ? left : y->evaluate(c);
         }},
        {"and", 7, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant left = x.evaluate(c);
             return variantIsTrue(left) ? y->evaluate(c) : left;
         }},
        {"not", 8, true,
         [](const Condition &x, const Condition *, Context *c) { return QVariant(!x.isTrue(c)); }},
        {"in", 9, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant item = x.evaluate(c);
             return QVariant(containsValue(y->evaluate(c), item).value_or(false));
         }},
        {"not in", 9, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant item = x.evaluate(c);
             const std::optional<bool> contained = containsValue(y->evaluate(c), item);
             return QVariant(contained && !*contained);
         }},
        {"is", 10, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant left = x.evaluate(c);
             return QVariant(isSameValue(left, y->evaluate(c)));
         }},
        {"is not", 10, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant left = x.evaluate(c);
             return QVariant(!isSameValue(left, y->evaluate(c)));
         }},
        {"==", 10, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant left = x.evaluate(c);
             return QVariant(equalValues(left, y->evaluate(c)));
         }},
        {"!=", 10, false,
         [](const Condition &x, const Condition *y, Context *c) {
             const QVariant left = x.evaluate(c);
             return QVariant(!equalValues(left, y->evaluate(c)));
         }},
        {">", 10, false, comparison<isAbove>},
        {">=", 10, false, comparison<isAboveOrEqual>},
        {"<", 10, false, comparison<isBelow>},
        {"<=", 10, false, comparison<isBelowOrEqual>},
};

// The first unit rules out most operators before a whole comparison.
const Operator *findOperator(const QString &word)
{
    if (word.isEmpty())
        return nullptr;
    const char16_t first = word.front().unicode();
    for (const Operator &op : operators) {
        if (char16_t(uchar(op.name[0])) == first && word == QLatin1String(op.name))
            return &op;
    }
    return nullptr;
}

class OperandCondition : public Condition
{
public:
    explicit OperandCondition(Argument argument)
        : m_argument(std::move(argument))
    {
    }
    QVariant evaluate(Context *c) const override { return m_argument.resolve(c); }
    bool isTrue(Context *c) const override { return m_argument.isTrue(c); }

private:
    Argument m_argument;
};

class OperatorCondition : public Condition
{
public:
    OperatorCondition(const Operator &op, std::unique_ptr<Condition> first,
                      std::unique_ptr<Condition> second = {})
        : Condition(1 + std::max(first->depth(), second ? second->depth() : 0))
        , m_operator(op)
        , m_first(std::move(first))
        , m_second(std::move(second))
    {
    }
    QVariant evaluate(Context *c) const override
    {
        return m_operator.evaluate(*m_first, m_second.get(), c);
    }

private:
    const Operator &m_operator;
    std::unique_ptr<Condition> m_first;
    std::unique_ptr<Condition> m_second;
};

// One word of a condition: an operator, an operand, or (neither) the end.
struct Word
{
    const Operator *op = nullptr;
    std::unique_ptr<Condition> operand;
    QString text;

    [[nodiscard]] bool isEnd() const { return !op && !operand; }
    [[nodiscard]] int leftBindingPower() const { return op ? op->bindingPower : 0; }
};

/*
 * A top-down operator-precedence (Pratt) parser. expression(power) reads an
 * operand or a prefix operator, then keeps folding in infix operators while
 * they bind more tightly than power.
 *
 * Parsing, evaluating and destroying a condition recurse as deep as its
 * operators are nested, so the nesting is limited, as the parser limits the
 * nesting of block tags: no real condition comes near the limit.
 */
class ConditionParser
{
public:
    ConditionParser(const QStringList &words, Parser *parser)
    {
        for (qsizetype i = 0; i < words.size(); ++i) {
            QString text = words.at(i);
            const bool hasNext = i + 1 < words.size();
            if (hasNext && text == QLatin1String("is") && words.at(i + 1) == QLatin1String("not")) {
                text = QStringLiteral("is not");
                ++i;
            } else if (hasNext && text == QLatin1String("not")
                       && words.at(i + 1) == QLatin1String("in")) {
                text = QStringLiteral("not in");
                ++i;
            }
            Word word;
            word.op = findOperator(text);
            if (!word.op)
                word.operand = std::make_unique<OperandCondition>(
                        argument(text, parser, Missing::None));
            word.text = text;
            m_words.push_back(std::move(word));
        }
    }

    std::unique_ptr<Condition> parse()
    {
        std::unique_ptr<Condition> condition = expression(0);
        if (!current().isEnd())
            throwSyntaxError(
                    QStringLiteral("Unused '%1' at end of if expression.").arg(current().text));
        return condition;
    }

private:
    static constexpr int maxDepth = 256;

    std::unique_ptr<Condition> expression(int rightBindingPower)
    {
        if (++m_depth > maxDepth)
            throwTooDeep();
        std::unique_ptr<Condition> left = prefix(take());
        while (rightBindingPower < current().leftBindingPower()) {
            left = infix(take(), std::move(left));
            if (left->depth() > maxDepth)
                throwTooDeep();
        }
        --m_depth;
        return left;
    }

    [[noreturn]] static void throwTooDeep()
    {
        throwSyntaxError(QStringLiteral("Operators nested more than %1 levels deep in if tag.")
                                 .arg(maxDepth));
    }

    // An operand, or a prefix operator with what it applies to.
    std::unique_ptr<Condition> prefix(Word word)
    {
        if (word.isEnd())
            throwSyntaxError(QStringLiteral("Unexpected end of expression in if tag."));
        if (word.operand)
            return std::move(word.operand);
        if (!word.op->isPrefix)
            throwSyntaxError(QStringLiteral("Not expecting '%1' in this position in if tag.")
                                     .arg(word.text));
        return std::make_unique<OperatorCondition>(*word.op, expression(word.op->bindingPower));
    }

    // An infix operator with its left operand and what follows it.
    std::unique_ptr<Condition> infix(Word word, std::unique_ptr<Condition> left)
    {
        if (word.op->isPrefix)
            throwSyntaxError(QStringLiteral("Not expecting '%1' as infix operator in if tag.")
                                     .arg(word.text));
        return std::make_unique<OperatorCondition>(*word.op, std::move(left),
                                                   expression(word.op->bindingPower));
    }

    [[nodiscard]] const Word &current() const
    {
        static const Word end;
        return m_next < m_words.size() ? m_words[m_next] : end;
    }

    Word take() { return m_next < m_words.size() ? std::move(m_words[m_next++]) : Word(); }

    std::vector<Word> m_words;
    std::size_t m_next = 0;
    int m_depth = 0;
};

} // namespace

std::unique_ptr<Condition> Condition::parse(const QStringList &words, Parser *parser)
{
    return ConditionParser(words, parser).parse();
}

Condition::Condition(int depth)
    : m_depth(depth)
{
}

Condition::~Condition() = default;

bool Condition::isTrue(Context *c) const
{
    return variantIsTrue(evaluate(c));
}

} // namespace Torvo::DefaultTags
