// SPDX-License-Identifier: MIT
#include "lexer_p.h"

#include "textprocessingmachine_p.h"

#include <limits>
#include <memory>
#include <type_traits>

namespace Torvo {

namespace {

using MachineState = TextProcessingMachine::StateType;
using MachineTransition = TextProcessingMachine::Transition;

/*
 * Actions: static operations on the lexer, chosen by template argument so
 * that each state or transition calls its action directly.
 */
struct NullLexerAction
{
    static void doAction(Lexer *) {}
};

struct MarksClearer
{
    static void doAction(Lexer *lexer) { lexer->clearMarkers(); }
};

struct MarkStartSyntax
{
    static void doAction(Lexer *lexer) { lexer->markStartSyntax(); }
};

struct MarkEndSyntax
{
    static void doAction(Lexer *lexer) { lexer->markEndSyntax(); }
};

struct MarkNewline
{
    static void doAction(Lexer *lexer) { lexer->markNewline(); }
};

struct TokenFinalizer
{
    static void doAction(Lexer *lexer) { lexer->finalizeToken(); }
};

struct TokenFinalizerWithTrimming
{
    static void doAction(Lexer *lexer) { lexer->finalizeTokenWithTrimmedWhitespace(); }
};

struct TokenFinalizerWithTrimmingAndNewline
{
    static void doAction(Lexer *lexer)
    {
        TokenFinalizerWithTrimming::doAction(lexer);
        MarkNewline::doAction(lexer);
    }
};

struct FinalizeAndMarkStartSyntax
{
    static void doAction(Lexer *lexer)
    {
        TokenFinalizer::doAction(lexer);
        MarkStartSyntax::doAction(lexer);
    }
};

/*
 * A state or a transition of the lexer's machine, bound to the lexer.
 * A state runs FirstAction on entry and SecondAction on exit (Test is
 * unused). A transition fires when Test accepts the unit and then runs
 * FirstAction; Test CharTransitionInterface accepts nothing.
 */
template <typename Base, typename Test, typename FirstAction, typename SecondAction,
          bool isTransition = std::is_base_of_v<CharTransitionInterface, Base>>
class LexerObject;

template <typename Base, typename Test, typename FirstAction, typename SecondAction>
class LexerObject<Base, Test, FirstAction, SecondAction, true> final : public Base
{
    static_assert(std::is_same_v<SecondAction, NullLexerAction>,
                  "a transition runs one action");

public:
    LexerObject(Lexer *lexer, MachineState *parent)
        : Base(parent)
        , m_lexer(lexer)
    {
    }

    bool characterTest(QString::const_iterator character) override
    {
        if constexpr (std::is_same_v<Test, CharTransitionInterface>)
            return Base::characterTest(character);
        else
            return Test::characterTest(character);
    }

    void onTransition() override { FirstAction::doAction(m_lexer); }

private:
    Lexer *const m_lexer;
};

template <typename Base, typename Test, typename FirstAction, typename SecondAction>
class LexerObject<Base, Test, FirstAction, SecondAction, false> final : public Base
{
public:
    LexerObject(Lexer *lexer, MachineState *parent)
        : Base(parent)
        , m_lexer(lexer)
    {
    }

    void onEntry() override { FirstAction::doAction(m_lexer); }
    void onExit() override { SecondAction::doAction(m_lexer); }

private:
    Lexer *const m_lexer;
};

using Newline = CharacterTest<u'\n'>;
using OpenBrace = CharacterTest<u'{'>;
using CloseBrace = CharacterTest<u'}'>;
using Percent = CharacterTest<u'%'>;
using Hash = CharacterTest<u'#'>;

using NotSpaceNorOpenBrace = Negate<OrTest<IsSpace, OpenBrace>>;
using SpaceButNotNewline = AndTest<IsSpace, Negate<Newline>>;
using NoneOfHashPercentNewline = Negate<OrTest<Hash, OrTest<Percent, Newline>>>;
using NoneOfBraceHashPercentNewline =
        Negate<OrTest<OpenBrace, OrTest<Hash, OrTest<Percent, Newline>>>>;

// Adds to state a transition that fires on Test, runs Action and moves to target.
template <typename Test, typename Action = NullLexerAction>
void addTransition(Lexer *lexer, MachineState *state, MachineState *target)
{
    auto *transition = new LexerObject<MachineTransition, Test, Action, NullLexerAction>(lexer, state);
    transition->setTargetState(target);
}

// Gives state an end-of-input transition that runs Action and moves to finished.
template <typename Action>
void setEndTransition(Lexer *lexer, MachineState *state, MachineState *finished)
{
    auto *transition = new LexerObject<MachineTransition, CharTransitionInterface, Action,
                                       NullLexerAction>(lexer, state);
    transition->setTargetState(finished);
    state->setEndTransition(transition);
}

template <typename EntryAction>
MachineState *createState(Lexer *lexer, MachineState *parent)
{
    return new LexerObject<MachineState, CharTransitionInterface, EntryAction, NullLexerAction>(
            lexer, parent);
}

/*
 * The lexer's machine. Its root has two children, RunningState (initial)
 * and FinishedState; every other state is a child of RunningState. home is
 * TextState in plain mode and LineStartState in smart-trim mode; the states
 * marked (smart) exist in smart-trim mode only. A unit no transition of the
 * current state accepts is offered to RunningState, which accepts nothing, and
 * so stays part of the text cut later.
 *
 * State                  entry            end of input
 * RunningState           -                TokenFinalizer
 * FinishedState          -                -
 * TextState              MarksClearer     (parent's)
 * LineStartState (smart) -                (parent's)
 * AfterSyntaxState       plain: TokenFinalizer, then straight on to TextState
 *                        smart: -         TokenFinalizerWithTrimming
 * AfterSyntaxSpaceState (smart) -         TokenFinalizerWithTrimming
 * all others             -                (parent's)
 *
 * Transitions in evaluation order; "space" is QChar::isSpace, "\n" only
 * U+000A:
 *
 * TextState              \n  MarkNewline -> home
 *                        {                 -> OpenBraceState
 * LineStartState         \n  MarkNewline -> LineStartState
 *                        {                 -> OpenBraceState
 *                        not space, not {  -> TextState
 * OpenBraceState         %   MarkStartSyntax -> TagState
 *                        #   MarkStartSyntax -> CommentState
 *                        {   MarkStartSyntax -> DoubleBraceState
 *                        not {, #, %, \n   -> TextState
 *                        \n  MarkNewline -> home
 * DoubleBraceState       %   MarkStartSyntax -> TagState
 *                        #   MarkStartSyntax -> CommentState
 *                        not #, %, \n      -> VariableState
 *                        \n  MarkNewline -> home
 * TagState               \n  MarkNewline -> home
 *                        %                 -> TagCloseState
 * CommentState           \n  MarkNewline -> home
 *                        #                 -> CommentCloseState
 * VariableState          \n  MarkNewline -> home
 *                        }                 -> VariableCloseState
 * TagCloseState          \n  MarkNewline -> home
 *                        not }             -> TagState
 *                        }   MarkEndSyntax -> AfterSyntaxState
 * CommentCloseState      \n  MarkNewline -> home
 *                        not }             -> CommentState
 *                        }   MarkEndSyntax -> AfterSyntaxState
 * VariableCloseState     \n  MarkNewline -> home
 *                        not }             -> VariableState
 *                        }   MarkEndSyntax -> AfterSyntaxState
 * AfterSyntaxState (smart)
 *                        \n  TokenFinalizerWithTrimmingAndNewline -> LineStartState
 *                        space, not \n     -> AfterSyntaxSpaceState
 *                        not {, not space  TokenFinalizer -> TextState
 *                        {   FinalizeAndMarkStartSyntax -> OpenBraceState
 * AfterSyntaxSpaceState (smart)
 *                        \n  TokenFinalizerWithTrimmingAndNewline -> LineStartState
 *                        not {, not space  TokenFinalizer -> TextState
 *                        {   FinalizeAndMarkStartSyntax -> OpenBraceState
 *
 * A newline inside an unclosed construct abandons it, so constructs never
 * span lines.
 */
std::unique_ptr<TextProcessingMachine> createMachine(Lexer *lexer, Lexer::TrimMode mode)
{
    const bool smartTrim = mode == Lexer::SmartTrim;
    auto machine = std::make_unique<TextProcessingMachine>();

    auto *running = new MachineState(machine.get());
    auto *finished = new MachineState(machine.get());
    machine->setInitialState(running);
    setEndTransition<TokenFinalizer>(lexer, running, finished);

    MachineState *text = createState<MarksClearer>(lexer, running);
    MachineState *lineStart = smartTrim ? new MachineState(running) : nullptr;
    auto *openBrace = new MachineState(running);
    auto *tag = new MachineState(running);
    auto *comment = new MachineState(running);
    auto *doubleBrace = new MachineState(running);
    auto *variable = new MachineState(running);
    auto *tagClose = new MachineState(running);
    auto *commentClose = new MachineState(running);
    auto *variableClose = new MachineState(running);
    MachineState *afterSyntax = smartTrim ? new MachineState(running)
                                          : createState<TokenFinalizer>(lexer, running);
    MachineState *afterSyntaxSpace = smartTrim ? new MachineState(running) : nullptr;

    MachineState *home = smartTrim ? lineStart : text;
    running->setInitialState(home);

    addTransition<Newline, MarkNewline>(lexer, text, home);
    addTransition<OpenBrace>(lexer, text, openBrace);

    if (smartTrim) {
        addTransition<Newline, MarkNewline>(lexer, lineStart, lineStart);
        addTransition<OpenBrace>(lexer, lineStart, openBrace);
        addTransition<NotSpaceNorOpenBrace>(lexer, lineStart, text);
    }

    addTransition<Percent, MarkStartSyntax>(lexer, openBrace, tag);
    addTransition<Hash, MarkStartSyntax>(lexer, openBrace, comment);
    addTransition<OpenBrace, MarkStartSyntax>(lexer, openBrace, doubleBrace);
    addTransition<NoneOfBraceHashPercentNewline>(lexer, openBrace, text);
    addTransition<Newline, MarkNewline>(lexer, openBrace, home);

    addTransition<Percent, MarkStartSyntax>(lexer, doubleBrace, tag);
    addTransition<Hash, MarkStartSyntax>(lexer, doubleBrace, comment);
    addTransition<NoneOfHashPercentNewline>(lexer, doubleBrace, variable);
    addTransition<Newline, MarkNewline>(lexer, doubleBrace, home);

    addTransition<Newline, MarkNewline>(lexer, tag, home);
    addTransition<Percent>(lexer, tag, tagClose);

    addTransition<Newline, MarkNewline>(lexer, comment, home);
    addTransition<Hash>(lexer, comment, commentClose);

    addTransition<Newline, MarkNewline>(lexer, variable, home);
    addTransition<CloseBrace>(lexer, variable, variableClose);

    // In the close states the newline test comes first: "not }" would
    // accept a newline too.
    addTransition<Newline, MarkNewline>(lexer, tagClose, home);
    addTransition<Negate<CloseBrace>>(lexer, tagClose, tag);
    addTransition<CloseBrace, MarkEndSyntax>(lexer, tagClose, afterSyntax);

    addTransition<Newline, MarkNewline>(lexer, commentClose, home);
    addTransition<Negate<CloseBrace>>(lexer, commentClose, comment);
    addTransition<CloseBrace, MarkEndSyntax>(lexer, commentClose, afterSyntax);

    addTransition<Newline, MarkNewline>(lexer, variableClose, home);
    addTransition<Negate<CloseBrace>>(lexer, variableClose, variable);
    addTransition<CloseBrace, MarkEndSyntax>(lexer, variableClose, afterSyntax);

    if (!smartTrim) {
        // A closed construct is cut at once; lexing goes on as text.
        afterSyntax->setUnconditionalState(text);
        return machine;
    }

    // A closed construct is cut when the next character shows whether its
    // line holds nothing else.
    addTransition<Newline, TokenFinalizerWithTrimmingAndNewline>(lexer, afterSyntax, lineStart);
    addTransition<SpaceButNotNewline>(lexer, afterSyntax, afterSyntaxSpace);
    addTransition<NotSpaceNorOpenBrace, TokenFinalizer>(lexer, afterSyntax, text);
    addTransition<OpenBrace, FinalizeAndMarkStartSyntax>(lexer, afterSyntax, openBrace);
    setEndTransition<TokenFinalizerWithTrimming>(lexer, afterSyntax, finished);

    addTransition<Newline, TokenFinalizerWithTrimmingAndNewline>(lexer, afterSyntaxSpace, lineStart);
    addTransition<NotSpaceNorOpenBrace, TokenFinalizer>(lexer, afterSyntaxSpace, text);
    addTransition<OpenBrace, FinalizeAndMarkStartSyntax>(lexer, afterSyntaxSpace, openBrace);
    setEndTransition<TokenFinalizerWithTrimming>(lexer, afterSyntaxSpace, finished);

    return machine;
}

} // namespace

Lexer::Lexer(const QString &templateString)
    : m_templateString(templateString)
{
}

QList<Token> Lexer::tokenize(TrimMode mode)
{
    m_tokenList.clear();
    // About one token for every 24 units of a typical template.
    m_tokenList.reserve(m_templateString.size() / 24 + 1);
    m_lineCount = 0;
    m_upto = 0;
    m_processedUpto = 0;
    m_lineStart = 0;
    clearMarkers();

    const std::unique_ptr<TextProcessingMachine> machine = createMachine(this, mode);
    machine->setEagerAnswers(m_answers == Answers::AllAtOnce
                             || (m_answers == Answers::ByLength && m_templateString.size() >= 4096));
    machine->start();
    // Units that fire no transition in the current state are passed over
    // without being offered one by one: they would change nothing.
    const QString::const_iterator begin = m_templateString.cbegin();
    const QString::const_iterator end = m_templateString.cend();
    for (auto unit = machine->skipInert(begin, end); unit != end;
         unit = machine->skipInert(unit + 1, end)) {
        m_upto = unit - begin;
        machine->processCharacter(unit);
    }
    m_upto = m_templateString.size();
    machine->finish();
    return m_tokenList;
}

void Lexer::clearMarkers()
{
    m_startSyntaxPosition = -1;
    m_endSyntaxPosition = -1;
    m_newlinePosition = -1;
}

void Lexer::markStartSyntax()
{
    m_startSyntaxPosition = m_upto;
}

void Lexer::markEndSyntax()
{
    m_endSyntaxPosition = m_upto + 1;
}

void Lexer::markNewline()
{
    m_newlinePosition = m_upto;
    m_lineStart = m_upto + 1;
    // Saturates rather than overflows on texts of more than 2^31 lines.
    if (m_lineCount < std::numeric_limits<int>::max())
        ++m_lineCount;
}

void Lexer::finalizeToken()
{
    if (m_endSyntaxPosition <= m_startSyntaxPosition) // no closed construct pending
        finalizeToken(m_upto, false);
    else if (m_startSyntaxPosition >= m_processedUpto) // closed, not cut yet
        finalizeToken(m_startSyntaxPosition - 1, true);
    else // the marks belong to a construct already cut
        finalizeToken(m_upto, false);
}

void Lexer::finalizeTokenWithTrimmedWhitespace()
{
    // Only a newline after everything cut so far can start the construct's
    // line; without one (including none marked, -1) nothing is trimmed.
    if (m_newlinePosition < m_processedUpto)
        finalizeToken(m_startSyntaxPosition - 1, true);
    else
        finalizeToken(qMin(m_startSyntaxPosition - 1, m_newlinePosition), true);
}

/*
 * The column of a position on the line counted last; 0 for a position on an
 * earlier line. A construct is always cut on its own line: it cannot hold a
 * newline, and the newline after it is counted only once it is cut.
 */
int Lexer::columnOf(qsizetype position) const
{
    if (position < m_lineStart)
        return 0;
    return int(qMin<qsizetype>(position - m_lineStart, std::numeric_limits<int>::max()));
}

/*
 * Appends the text from processedUpto up to nextPosition as a text token,
 * even when it is empty. With processSyntax, then cuts the closed construct
 * between startSyntaxPosition and endSyntaxPosition: a comment is dropped, a
 * variable or a tag becomes a token of the text between its delimiters,
 * trimmed.
 */
void Lexer::finalizeToken(qsizetype nextPosition, bool processSyntax)
{
    Q_ASSERT(nextPosition >= m_processedUpto && nextPosition <= m_templateString.size());
    m_tokenList.append(Token{TextToken, m_lineCount,
                             m_templateString.mid(m_processedUpto, nextPosition - m_processedUpto),
                             columnOf(m_processedUpto)});
    m_processedUpto = nextPosition;
    if (!processSyntax)
        return;

    Q_ASSERT(m_startSyntaxPosition > 0 && m_endSyntaxPosition - m_startSyntaxPosition >= 3
             && m_endSyntaxPosition <= m_templateString.size());
    m_processedUpto = m_endSyntaxPosition;
    const QChar opening = m_templateString.at(m_startSyntaxPosition);
    if (opening == u'#')
        return;
    const int type = opening == u'{' ? VariableToken : BlockToken;
    const QStringView inner = QStringView(m_templateString)
                                      .mid(m_startSyntaxPosition + 1,
                                           m_endSyntaxPosition - m_startSyntaxPosition - 3);
    m_tokenList.append(Token{type, m_lineCount, inner.trimmed().toString(),
                             columnOf(m_startSyntaxPosition - 1)});
}

} // namespace Torvo
