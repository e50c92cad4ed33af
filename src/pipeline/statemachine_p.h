// SPDX-License-Identifier: MIT
#ifndef TORVO_STATEMACHINE_P_H
#define TORVO_STATEMACHINE_P_H

#include <QtCore/qlist.h>

namespace Torvo {

/*
 * A state of a hierarchical state machine whose transitions are decided by
 * TransitionInterface (for the lexer: a test on one UTF-16 unit).
 *
 * A state owns its transitions, evaluated in the order they were added, and
 * its child states; constructing a state or a transition with a parent hands
 * it to that parent. A state may name
 *   an initial child      entered right after the state itself;
 *   an end transition     fired when the input ends while the state, or one
 *                         of its descendants, is current (it is also one of
 *                         the state's transitions, which own it);
 *   an unconditional state moved to as soon as the state has been entered.
 * onEntry and onExit are the entry and exit actions; the base does nothing.
 */
template <typename TransitionInterface>
class State
{
public:
    /*
     * A transition of a state to its target state. The test comes from
     * TransitionInterface; onTransition is the action run when it fires.
     */
    class Transition : public TransitionInterface
    {
    public:
        explicit Transition(State *parent = nullptr)
        {
            if (parent)
                parent->addTransition(this);
        }
        Transition(const Transition &) = delete;
        Transition &operator=(const Transition &) = delete;

        virtual void onTransition() {}
        virtual ~Transition() = default;

        [[nodiscard]] State *targetState() const { return m_targetState; }
        void setTargetState(State *targetState) { m_targetState = targetState; }

    private:
        State *m_targetState = nullptr;
    };

    explicit State(State *parent = nullptr)
        : m_parent(parent)
    {
        if (parent)
            parent->m_childStates.append(this);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    virtual ~State()
    {
        qDeleteAll(m_transitions);
        qDeleteAll(m_childStates);
    }
    virtual void onEntry() {}
    virtual void onExit() {}

    [[nodiscard]] State *initialState() const { return m_initialState; }
    void setInitialState(State *initialState) { m_initialState = initialState; }

    [[nodiscard]] const QList<Transition *> &transitions() const { return m_transitions; }
    void addTransition(Transition *transition) { m_transitions.append(transition); }

    [[nodiscard]] const QList<State *> &childStates() const { return m_childStates; }
    [[nodiscard]] State *parent() const { return m_parent; }

    [[nodiscard]] Transition *endTransition() const { return m_endTransition; }
    /// Also makes the transition one of this state's own, if it is not yet.
    void setEndTransition(Transition *endTransition)
    {
        if (!m_transitions.contains(endTransition))
            addTransition(endTransition);
        m_endTransition = endTransition;
    }

    [[nodiscard]] State *unconditionalState() const { return m_unconditionalState; }
    void setUnconditionalState(State *state) { m_unconditionalState = state; }

    /// Whether this state lies above state (a state is not its own ancestor).
    [[nodiscard]] bool isAncestorOf(const State *state) const
    {
        for (const State *s = state->m_parent; s; s = s->m_parent) {
            if (s == this)
                return true;
        }
        return false;
    }

private:
    State *m_initialState = nullptr;
    QList<Transition *> m_transitions;
    QList<State *> m_childStates;
    State *m_parent;
    Transition *m_endTransition = nullptr;
    State *m_unconditionalState = nullptr;
};

/*
 * The root state, which runs the machine: it keeps the current state (a leaf
 * while running) and moves it when transitions fire.
 *
 * Firing a transition owned by state S and targeting state T leaves every
 * state from the current one up to, not including, the lowest state above
 * both S and T (so a transition from a state to itself leaves and re-enters
 * it), runs the transition's action, enters the states down to T and then
 * T's initial children. After that, while the current state or one of its
 * ancestors has an unconditional state, it moves there the same way. A
 * transition without a target only runs its action.
 */
template <typename TransitionInterface>
class StateMachine : public State<TransitionInterface>
{
public:
    using StateType = State<TransitionInterface>;
    using Transition = typename StateType::Transition;

    StateMachine() = default;

    /// Enters the machine's initial state and its initial children.
    void start()
    {
        m_currentState = this;
        enterInitialStates();
    }

    /*
     * The input has ended: fires the end transition of the current state or
     * of its nearest ancestor that has one, then leaves every state.
     */
    void finish()
    {
        for (StateType *state = m_currentState; state; state = state->parent()) {
            if (Transition *transition = state->endTransition()) {
                executeTransition(state, transition);
                break;
            }
        }
        leaveUpTo(this);
    }

    [[nodiscard]] StateType *currentState() const { return m_currentState; }

protected:
    /// Fires transition, which belongs to source (the current state or above).
    void executeTransition(StateType *source, Transition *transition)
    {
        StateType *target = transition->targetState();
        if (!target) {
            transition->onTransition();
            return;
        }
        StateType *domain = commonAncestor(source, target);
        leaveUpTo(domain);
        transition->onTransition();
        enterDownTo(domain, target);
        enterInitialStates();
        followUnconditionalStates();
    }

private:
    // The lowest state above both a and b; the machine at the latest.
    StateType *commonAncestor(StateType *a, StateType *b) const
    {
        for (StateType *s = a->parent(); s; s = s->parent()) {
            if (s->isAncestorOf(b))
                return s;
        }
        return const_cast<StateMachine *>(this);
    }

    // Runs exit actions from the current state up to, not including, domain.
    void leaveUpTo(StateType *domain)
    {
        while (m_currentState && m_currentState != domain) {
            m_currentState->onExit();
            m_currentState = m_currentState->parent();
        }
    }

    // Enters the states below domain down to target, outermost first.
    void enterDownTo(StateType *domain, StateType *target)
    {
        if (target->parent() && target->parent() != domain)
            enterDownTo(domain, target->parent());
        m_currentState = target;
        target->onEntry();
    }

    void enterInitialStates()
    {
        while (StateType *initial = m_currentState->initialState()) {
            m_currentState = initial;
            initial->onEntry();
        }
    }

    void followUnconditionalStates()
    {
        StateType *state = m_currentState;
        while (state) {
            StateType *target = state->unconditionalState();
            if (!target) {
                state = state->parent();
                continue;
            }
            StateType *domain = commonAncestor(state, target);
            leaveUpTo(domain);
            enterDownTo(domain, target);
            enterInitialStates();
            state = m_currentState;
        }
    }

    StateType *m_currentState = nullptr;
};

} // namespace Torvo

#endif // TORVO_STATEMACHINE_P_H
