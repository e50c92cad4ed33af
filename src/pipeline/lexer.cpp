// SPDX-License-Identifier: MIT
#include "lexer_p.h"

#include "textprocessingmachine_p.h"

#include <QtCore/qalgorithms.h>

#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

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

struct BlockLineFinalizer
{
    static void doAction(Lexer *lexer)
    {
        lexer->finalizeLineOfBlock();
        MarkNewline::doAction(lexer);
    }
};

struct LastBlockLineFinalizer
{
    static void doAction(Lexer *lexer) { lexer->finalizeLastLineOfBlock(); }
};

struct TokenAndRestFinalizer
{
    static void doAction(Lexer *lexer) { lexer->finalizeTokenAndRest(); }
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
using CarriageReturn = CharacterTest<u'\r'>;
using Blank = OrTest<CharacterTest<u' '>, CharacterTest<u'\t'>>;
using OpenBrace = CharacterTest<u'{'>;
using CloseBrace = CharacterTest<u'}'>;
using Percent = CharacterTest<u'%'>;
using Hash = CharacterTest<u'#'>;

using NotSpaceNorOpenBrace = Negate<OrTest<IsSpace, OpenBrace>>;
using NotBlankNorOpenBrace = Negate<OrTest<Blank, OpenBrace>>;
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
 * TextState in plain mode and LineStartState in the two trimming modes; the
 * states marked (smart), (blocks) or (trim) exist in smart-trim mode, in
 * trim-blocks mode or in both only. A unit no transition of the current
 * state accepts is offered to RunningState, which accepts nothing, and so
 * stays part of the text cut later.
 *
 * State                  entry            end of input
 * RunningState           -                TokenFinalizer
 * FinishedState          -                -
 * TextState              MarksClearer     (parent's)
 * LineStartState (trim)  -                (parent's)
 * AfterSyntaxState       plain: TokenFinalizer, then straight on to TextState
 *                        smart: -         TokenFinalizerWithTrimming
 *                        blocks: -        LastBlockLineFinalizer
 * AfterSyntaxSpaceState (smart) -         TokenFinalizerWithTrimming
 *                       (blocks) -        LastBlockLineFinalizer
 * AfterSyntaxReturnState (blocks) -       TokenAndRestFinalizer
 * all others             -                (parent's)
 *
 * Transitions in evaluation order; "space" is QChar::isSpace, "blank" a
 * space or a tab, "\n" only U+000A, "\r" only U+000D:
 *
 * TextState              \n  MarkNewline -> home
 *                        {                 -> OpenBraceState
 * LineStartState (smart) \n  MarkNewline -> LineStartState
 *                        {                 -> OpenBraceState
 *                        not space, not {  -> TextState
 * LineStartState (blocks) as in smart-trim mode, with blank for space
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
 * AfterSyntaxState and AfterSyntaxSpaceState (blocks)
 *                        \n  BlockLineFinalizer -> LineStartState
 *                        \r                -> AfterSyntaxReturnState
 *                        blank             -> AfterSyntaxSpaceState
 *                        {   FinalizeAndMarkStartSyntax -> OpenBraceState
 *                        not {, not blank  TokenFinalizer -> TextState
 * AfterSyntaxReturnState (blocks)
 *                        \n  BlockLineFinalizer -> LineStartState
 *                        {   FinalizeAndMarkStartSyntax -> OpenBraceState
 *                        not {             TokenFinalizer -> TextState
 *
 * A newline inside an unclosed construct abandons it, so constructs never
 * span lines. In the two trimming modes a closed construct is cut only when
 * the next units show whether its line holds anything else.
 */
class MachineBuilder
{
public:
    MachineBuilder(Lexer *lexer, Lexer::TrimMode mode)
        : m_lexer(lexer)
        , m_mode(mode)
        , m_machine(std::make_unique<TextProcessingMachine>())
    {
    }

    std::unique_ptr<TextProcessingMachine> build()
    {
        auto *running = new MachineState(m_machine.get());
        m_finished = new MachineState(m_machine.get());
        m_machine->setInitialState(running);
        setEndTransition<TokenFinalizer>(m_lexer, running, m_finished);

        m_text = createState<MarksClearer>(m_lexer, running);
        m_lineStart = m_mode == Lexer::NoSmartTrim ? nullptr : new MachineState(running);
        m_home = m_lineStart ? m_lineStart : m_text;
        running->setInitialState(m_home);
        m_openBrace = new MachineState(running);
        m_afterSyntax = m_mode == Lexer::NoSmartTrim ? createState<TokenFinalizer>(m_lexer, running)
                                                     : new MachineState(running);

        addTransition<Newline, MarkNewline>(m_lexer, m_text, m_home);
        addTransition<OpenBrace>(m_lexer, m_text, m_openBrace);
        addConstructs(running);

        switch (m_mode) {
        case Lexer::NoSmartTrim:
            // A closed construct is cut at once; lexing goes on as text.
            m_afterSyntax->setUnconditionalState(m_text);
            break;
        case Lexer::SmartTrim:
            addSmartTrim(running);
            break;
        case Lexer::TrimBlocks:
            addTrimBlocks(running);
            break;
        }
        return std::move(m_machine);
    }

private:
    // From an opening brace to the closing one, alike in every mode.
    void addConstructs(MachineState *running)
    {
        auto *tag = new MachineState(running);
        auto *comment = new MachineState(running);
        auto *doubleBrace = new MachineState(running);
        auto *variable = new MachineState(running);
        auto *tagClose = new MachineState(running);
        auto *commentClose = new MachineState(running);
        auto *variableClose = new MachineState(running);

        addTransition<Percent, MarkStartSyntax>(m_lexer, m_openBrace, tag);
        addTransition<Hash, MarkStartSyntax>(m_lexer, m_openBrace, comment);
        addTransition<OpenBrace, MarkStartSyntax>(m_lexer, m_openBrace, doubleBrace);
        addTransition<NoneOfBraceHashPercentNewline>(m_lexer, m_openBrace, m_text);
        addTransition<Newline, MarkNewline>(m_lexer, m_openBrace, m_home);

        addTransition<Percent, MarkStartSyntax>(m_lexer, doubleBrace, tag);
        addTransition<Hash, MarkStartSyntax>(m_lexer, doubleBrace, comment);
        addTransition<NoneOfHashPercentNewline>(m_lexer, doubleBrace, variable);
        addTransition<Newline, MarkNewline>(m_lexer, doubleBrace, m_home);

        addTransition<Newline, MarkNewline>(m_lexer, tag, m_home);
        addTransition<Percent>(m_lexer, tag, tagClose);

        addTransition<Newline, MarkNewline>(m_lexer, comment, m_home);
        addTransition<Hash>(m_lexer, comment, commentClose);

        addTransition<Newline, MarkNewline>(m_lexer, variable, m_home);
        addTransition<CloseBrace>(m_lexer, variable, variableClose);

        // In the close states the newline test comes first: "not }" would
        // accept a newline too.
        addClose(tagClose, tag);
        addClose(commentClose, comment);
        addClose(variableClose, variable);
    }

    void addClose(MachineState *close, MachineState *inside)
    {
        addTransition<Newline, MarkNewline>(m_lexer, close, m_home);
        addTransition<Negate<CloseBrace>>(m_lexer, close, inside);
        addTransition<CloseBrace, MarkEndSyntax>(m_lexer, close, m_afterSyntax);
    }

    void addSmartTrim(MachineState *running)
    {
        addTransition<Newline, MarkNewline>(m_lexer, m_lineStart, m_lineStart);
        addTransition<OpenBrace>(m_lexer, m_lineStart, m_openBrace);
        addTransition<NotSpaceNorOpenBrace>(m_lexer, m_lineStart, m_text);

        auto *afterSyntaxSpace = new MachineState(running);
        addTransition<Newline, TokenFinalizerWithTrimmingAndNewline>(m_lexer, m_afterSyntax,
                                                                     m_lineStart);
        addTransition<SpaceButNotNewline>(m_lexer, m_afterSyntax, afterSyntaxSpace);
        addTransition<NotSpaceNorOpenBrace, TokenFinalizer>(m_lexer, m_afterSyntax, m_text);
        addTransition<OpenBrace, FinalizeAndMarkStartSyntax>(m_lexer, m_afterSyntax, m_openBrace);
        setEndTransition<TokenFinalizerWithTrimming>(m_lexer, m_afterSyntax, m_finished);

        addTransition<Newline, TokenFinalizerWithTrimmingAndNewline>(m_lexer, afterSyntaxSpace,
                                                                     m_lineStart);
        addTransition<NotSpaceNorOpenBrace, TokenFinalizer>(m_lexer, afterSyntaxSpace, m_text);
        addTransition<OpenBrace, FinalizeAndMarkStartSyntax>(m_lexer, afterSyntaxSpace,
                                                             m_openBrace);
        setEndTransition<TokenFinalizerWithTrimming>(m_lexer, afterSyntaxSpace, m_finished);
    }

    void addTrimBlocks(MachineState *running)
    {
        addTransition<Newline, MarkNewline>(m_lexer, m_lineStart, m_lineStart);
        addTransition<OpenBrace>(m_lexer, m_lineStart, m_openBrace);
        addTransition<NotBlankNorOpenBrace>(m_lexer, m_lineStart, m_text);

        auto *afterSyntaxSpace = new MachineState(running);
        auto *afterSyntaxReturn = new MachineState(running);
        for (MachineState *state : {m_afterSyntax, afterSyntaxSpace}) {
            addTransition<Newline, BlockLineFinalizer>(m_lexer, state, m_lineStart);
            addTransition<CarriageReturn>(m_lexer, state, afterSyntaxReturn);
            addTransition<Blank>(m_lexer, state, afterSyntaxSpace);
            addTransition<OpenBrace, FinalizeAndMarkStartSyntax>(m_lexer, state, m_openBrace);
            addTransition<NotBlankNorOpenBrace, TokenFinalizer>(m_lexer, state, m_text);
            setEndTransition<LastBlockLineFinalizer>(m_lexer, state, m_finished);
        }
        // A carriage return ends the line only together with a line feed.
        addTransition<Newline, BlockLineFinalizer>(m_lexer, afterSyntaxReturn, m_lineStart);
        addTransition<OpenBrace, FinalizeAndMarkStartSyntax>(m_lexer, afterSyntaxReturn,
                                                             m_openBrace);
        addTransition<Negate<OpenBrace>, TokenFinalizer>(m_lexer, afterSyntaxReturn, m_text);
        setEndTransition<TokenAndRestFinalizer>(m_lexer, afterSyntaxReturn, m_finished);
    }

    Lexer *const m_lexer;
    const Lexer::TrimMode m_mode;
    std::unique_ptr<TextProcessingMachine> m_machine;
    MachineState *m_finished = nullptr;
    MachineState *m_text = nullptr;
    MachineState *m_lineStart = nullptr;
    MachineState *m_home = nullptr;
    MachineState *m_openBrace = nullptr;
    MachineState *m_afterSyntax = nullptr;
};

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

    if (mode == NoSmartTrim && m_directScan) {
        scanPlain();
        return std::exchange(m_tokenList, {});
    }

    const std::unique_ptr<TextProcessingMachine> machine = MachineBuilder(this, mode).build();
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
    return std::exchange(m_tokenList, {});
}

namespace {

// The first unit from p on that is a or b; end when there is none.
const char16_t *findEither(const char16_t *p, const char16_t *end, char16_t a, char16_t b)
{
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(a));
    const __m128i second = _mm_set1_epi16(short(b));
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi16(units, first), _mm_cmpeq_epi16(units, second)));
        if (hits)
            return p + qCountTrailingZeroBits(uint(hits)) / 2;
        p += 8;
    }
#endif
    for (; p != end; ++p) {
        if (*p == a || *p == b)
            return p;
    }
    return end;
}

} // namespace

/*
 * The machine of plain mode written out (see MachineBuilder): its states
 * from TextState to the three close states, each construct's inside and
 * close state folded into one pair that knows the construct's closing
 * unit. Every transition runs the same operations as the machine's, at the
 * same units, so the tokens are the same; the units that fire nothing are
 * passed over several at a time. Entering TextState clears the markers.
 */
void Lexer::scanPlain()
{
    enum State { Text, OpenBrace, DoubleBrace, Inside, Close };
    const auto *const begin = reinterpret_cast<const char16_t *>(m_templateString.constData());
    const char16_t *const end = begin + m_templateString.size();
    State state = Text;
    char16_t closing = 0; // the unit before the }: %, # or }
    for (const char16_t *p = begin; p != end; ++p) {
        if (state == Text || state == Inside) {
            p = state == Text ? findEither(p, end, u'{', u'\n') : findEither(p, end, closing, u'\n');
            if (p == end)
                break;
        }
        const char16_t unit = *p;
        m_upto = p - begin;
        if (unit == u'\n') {
            markNewline();
            clearMarkers();
            state = Text;
            continue;
        }
        switch (state) {
        case Text:
            state = OpenBrace; // the unit is {
            break;
        case OpenBrace:
        case DoubleBrace:
            if (unit == u'%' || unit == u'#') {
                markStartSyntax();
                closing = unit;
                state = Inside;
            } else if (unit == u'{' && state == OpenBrace) {
                markStartSyntax();
                state = DoubleBrace;
            } else if (state == OpenBrace) {
                clearMarkers();
                state = Text;
            } else {
                closing = u'}';
                state = Inside;
            }
            break;
        case Inside:
            state = Close; // the unit is the closing one
            break;
        case Close:
            if (unit != u'}') {
                // Back inside; this unit is not looked at again.
                state = Inside;
                break;
            }
            markEndSyntax();
            finalizeToken();
            clearMarkers();
            state = Text;
            break;
        }
    }
    m_upto = m_templateString.size();
    finalizeToken();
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

void Lexer::finalizeLineOfBlock()
{
    if (!trimLineOfBlock(m_upto + 1))
        finalizeToken();
}

void Lexer::finalizeLastLineOfBlock()
{
    if (!trimLineOfBlock(m_upto))
        finalizeTokenAndRest();
}

void Lexer::finalizeTokenAndRest()
{
    finalizeToken();
    // The construct is cut now, so this cuts the text after it.
    finalizeToken();
}

/*
 * Whether the closed construct, not cut yet, is a tag or a comment that
 * only spaces and tabs precede on its line. The line starts after the
 * newline marked last; when that newline lies before a construct already
 * cut, or text came after it (which clears it), the scan finds something
 * other than a blank in front of the construct or the line has been cut
 * into already.
 */
bool Lexer::blockStandsAlone() const
{
    if (m_templateString.at(m_startSyntaxPosition) == u'{')
        return false;
    const qsizetype lineStart = m_newlinePosition + 1;
    if (lineStart < m_processedUpto)
        return false;
    for (qsizetype i = lineStart; i < m_startSyntaxPosition - 1; ++i) {
        const QChar c = m_templateString.at(i);
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// Cuts a block alone on its line with the text up to the line's start, and
// drops the rest of the line up to lineEnd.
bool Lexer::trimLineOfBlock(qsizetype lineEnd)
{
    if (!blockStandsAlone())
        return false;
    finalizeToken(m_newlinePosition + 1, true);
    m_processedUpto = lineEnd;
    return true;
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
    const qsizetype textLength = nextPosition - m_processedUpto;
    appendToken(TextToken,
                m_textAsViews ? QString::fromRawData(m_templateString.constData() + m_processedUpto,
                                                     textLength)
                              : m_templateString.mid(m_processedUpto, textLength),
                m_processedUpto, textLength);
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
    appendToken(type, inner.trimmed().toString(), m_startSyntaxPosition - 1,
                m_endSyntaxPosition - m_startSyntaxPosition + 1);
}

void Lexer::appendToken(int type, QString &&content, qsizetype position, qsizetype length)
{
    m_tokenList.append(
            Token{type, m_lineCount, std::move(content), columnOf(position), position, length});
}

} // namespace Torvo
