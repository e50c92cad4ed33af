// SPDX-License-Identifier: MIT
#ifndef TORVO_TEXTPROCESSINGMACHINE_P_H
#define TORVO_TEXTPROCESSINGMACHINE_P_H

#include "statemachine_p.h"

#include <QtCore/qstring.h>

#include <memory>
#include <vector>

namespace Torvo {

/*
 * What a transition of a text-processing machine decides on: the UTF-16 unit
 * an iterator points at. The base accepts nothing; used as a test, it makes a
 * transition that never fires on a character (end-of-input transitions).
 */
class CharTransitionInterface
{
public:
    virtual bool characterTest(QString::const_iterator character)
    {
        Q_UNUSED(character)
        return false;
    }

protected:
    CharTransitionInterface() = default;
    ~CharTransitionInterface() = default;
};

/*
 * Compile-time tests on one UTF-16 unit, combined by template arguments
 * so that the compiler can fold a whole test into the transition using it.
 */

/// The unit is c.
template <char16_t c>
struct CharacterTest
{
    static bool characterTest(QString::const_iterator character)
    {
        return character->unicode() == c;
    }
};

/// The unit is white space (QChar::isSpace).
struct IsSpace
{
    static bool characterTest(QString::const_iterator character) { return character->isSpace(); }
};

template <typename Test>
struct Negate
{
    static bool characterTest(QString::const_iterator character)
    {
        return !Test::characterTest(character);
    }
};

template <typename Test1, typename Test2>
struct OrTest
{
    static bool characterTest(QString::const_iterator character)
    {
        return Test1::characterTest(character) || Test2::characterTest(character);
    }
};

template <typename Test1, typename Test2>
struct AndTest
{
    static bool characterTest(QString::const_iterator character)
    {
        return Test1::characterTest(character) && Test2::characterTest(character);
    }
};

/*
 * A state machine fed one UTF-16 unit at a time. A unit is offered to the
 * current state's transitions in order, then to its parent's and so on up
 * to the root; the first transition whose test accepts it fires. A unit no
 * transition accepts changes nothing.
 *
 * Tests look at the one unit only, so which transition a unit fires depends
 * on the current state and the unit alone. For ASCII units, which make up
 * most template text, the machine remembers that answer per state the first
 * time it is asked: a unit then costs one table look-up instead of a call
 * of every test on the way up. Other units are offered as described.
 */
class TextProcessingMachine : public StateMachine<CharTransitionInterface>
{
public:
    void processCharacter(QString::const_iterator character)
    {
        if (!m_choices || m_choices->state != currentState())
            m_choices = choicesFor(currentState());
        const char16_t unit = character->unicode();
        int choice;
        if (unit < AsciiCount && m_choices->memoized) {
            quint8 &memo = m_choices->memo[unit];
            if (memo == Unknown)
                memo = quint8(firstAccepting(character));
            choice = memo;
        } else {
            choice = firstAccepting(character);
        }
        if (choice == None)
            return;

        Candidate &candidate = m_choices->candidates[choice - FirstCandidate];
        executeTransition(candidate.owner, candidate.transition);
        // A transition always leads to the same state, so the choices found
        // after it fired the first time serve every later time.
        if (!candidate.next || candidate.next->state != currentState())
            candidate.next = choicesFor(currentState());
        m_choices = candidate.next;
    }

    /*
     * The first unit from position on that could fire a transition of the
     * current state: the ASCII units before it are known to fire none, so
     * offering them would change nothing. Remembers the answers it finds.
     */
    QString::const_iterator skipInert(QString::const_iterator position,
                                      QString::const_iterator end)
    {
        if (!m_choices || m_choices->state != currentState())
            m_choices = choicesFor(currentState());
        if (!m_choices->memoized)
            return position;
        quint8 *const memo = m_choices->memo;
        for (; position != end; ++position) {
            const char16_t unit = position->unicode();
            if (unit >= AsciiCount)
                break;
            if (memo[unit] == Unknown)
                memo[unit] = quint8(firstAccepting(position));
            if (memo[unit] != None)
                break;
        }
        return position;
    }

private:
    static constexpr char16_t AsciiCount = 128;
    enum : quint8 { Unknown, None, FirstCandidate };

    struct Choices;

    struct Candidate
    {
        Candidate(StateType *owner, Transition *transition)
            : owner(owner)
            , transition(transition)
        {
        }

        StateType *owner;
        Transition *transition;
        Choices *next = nullptr; // the choices of the state it led to
    };

    // What a state offers a unit: the transitions of the state and of its
    // ancestors in the order they are tried, and the remembered answers.
    struct Choices
    {
        const StateType *state = nullptr;
        std::vector<Candidate> candidates;
        bool memoized = false;        // whether every answer fits into memo
        quint8 memo[AsciiCount] = {}; // Unknown, None or FirstCandidate + index
    };

    Choices *choicesFor(StateType *state)
    {
        for (const auto &choices : m_allChoices) {
            if (choices->state == state)
                return choices.get();
        }
        auto choices = std::make_unique<Choices>();
        choices->state = state;
        for (StateType *s = state; s; s = s->parent()) {
            for (Transition *transition : s->transitions())
                choices->candidates.emplace_back(s, transition);
        }
        choices->memoized = choices->candidates.size() <= size_t(255 - FirstCandidate);
        m_allChoices.push_back(std::move(choices));
        return m_allChoices.back().get();
    }

    // FirstCandidate + the index of the first candidate accepting the unit,
    // or None.
    int firstAccepting(QString::const_iterator character) const
    {
        const std::vector<Candidate> &candidates = m_choices->candidates;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].transition->characterTest(character))
                return FirstCandidate + int(i);
        }
        return None;
    }

    std::vector<std::unique_ptr<Choices>> m_allChoices; // one per state met
    Choices *m_choices = nullptr;
};

} // namespace Torvo

#endif // TORVO_TEXTPROCESSINGMACHINE_P_H
