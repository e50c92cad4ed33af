// SPDX-License-Identifier: MIT
#ifndef TORVO_TEXTPROCESSINGMACHINE_P_H
#define TORVO_TEXTPROCESSINGMACHINE_P_H

#include "statemachine_p.h"

#include <QtCore/qstring.h>

#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
        if (m_choices->scanWithTwoStops)
            position = scanToStop(position, end);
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

    /*
     * Asks every state, once it is first met, about all ASCII units at once,
     * which lets skipInert() pass over the runs of a state that only two
     * units can leave (plain text, the inside of a tag) several units at a
     * time. Worth it for long texts only.
     */
    void setEagerAnswers(bool eager) { m_eagerAnswers = eager; }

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
        // Set when exactly stops[0] and stops[1] are the ASCII units that
        // fire something: the scan can then look for them alone.
        bool scanWithTwoStops = false;
        char16_t stops[2] = {};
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
        Choices *added = m_allChoices.back().get();
        if (m_eagerAnswers && added->memoized)
            answerAllAscii(added);
        return added;
    }

    void answerAllAscii(Choices *choices)
    {
        Choices *const current = m_choices;
        m_choices = choices;
        int stopCount = 0;
        for (char16_t unit = 0; unit < AsciiCount; ++unit) {
            const QChar character(unit);
            choices->memo[unit] = quint8(firstAccepting(&character));
            if (choices->memo[unit] != None && stopCount++ < 2)
                choices->stops[stopCount - 1] = unit;
        }
        choices->scanWithTwoStops = stopCount == 2;
        m_choices = current;
    }

    // The first unit from position on that is one of the two stops or not
    // ASCII, several units at a time where the processor allows.
    QString::const_iterator scanToStop(QString::const_iterator position,
                                       QString::const_iterator end) const
    {
#ifdef __SSE2__
        const __m128i first = _mm_set1_epi16(short(m_choices->stops[0]));
        const __m128i second = _mm_set1_epi16(short(m_choices->stops[1]));
        const __m128i highBits = _mm_set1_epi16(short(0xff80));
        const __m128i zero = _mm_setzero_si128();
        while (end - position >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(position));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, highBits), zero);
            const __m128i stop = _mm_or_si128(_mm_cmpeq_epi16(units, first),
                                              _mm_cmpeq_epi16(units, second));
            const int hits = _mm_movemask_epi8(_mm_or_si128(stop, _mm_andnot_si128(ascii, _mm_set1_epi16(-1))));
            if (hits)
                return position + qCountTrailingZeroBits(uint(hits)) / 2;
            position += 8;
        }
#endif
        return position;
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
    bool m_eagerAnswers = false;
};

} // namespace Torvo

#endif // TORVO_TEXTPROCESSINGMACHINE_P_H
