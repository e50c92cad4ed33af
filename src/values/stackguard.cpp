// SPDX-License-Identifier: MIT
// The guard against running out of stack: how much of the calling thread's
// stack is left, and the floor that deep nesting (of templates, blocks,
// lists) must not pass.

#include <torvo/exception.h>
#include <torvo/util.h>

#include "values/stackfloor_p.h"
#include "values/threadlocal_p.h"

#include <algorithm>

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS) || defined(Q_OS_FREEBSD)
#include <pthread.h>
#endif
#if defined(Q_OS_FREEBSD)
#include <pthread_np.h>
#endif

namespace Torvo {

namespace {

struct StackBounds
{
    quintptr lowest;
    quintptr size;
};

/*
 * The lowest address and the size of the calling thread's stack (stacks
 * grow downwards on every platform Torvo builds for). Where the system
 * does not tell, a stack of FallbackSize is assumed to begin a little above
 * the first frame seen.
 */
StackBounds threadStack()
{
    constexpr quintptr FallbackSize = 512 * 1024;
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    pthread_attr_t attributes;
#if defined(Q_OS_LINUX)
    const int got = pthread_getattr_np(pthread_self(), &attributes);
#else
    pthread_attr_init(&attributes);
    const int got = pthread_attr_get_np(pthread_self(), &attributes);
#endif
    if (got == 0) {
        void *lowest = nullptr;
        size_t size = 0;
        const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0 && size > 0;
        pthread_attr_destroy(&attributes);
        if (known)
            return {reinterpret_cast<quintptr>(lowest), quintptr(size)};
    }
#elif defined(Q_OS_MACOS)
    const quintptr highest = reinterpret_cast<quintptr>(pthread_get_stackaddr_np(pthread_self()));
    const quintptr size = pthread_get_stacksize_np(pthread_self());
    if (highest > size && size > 0)
        return {highest - size, size};
#endif
    const quintptr here = currentFrameAddress();
    const quintptr lowest = here > FallbackSize ? here - FallbackSize + 16 * 1024 : 0;
    return {lowest, FallbackSize};
}

const StackBounds &currentThreadStack()
{
    static thread_local const StackBounds stack = threadStack();
    return stack;
}

// Out of line, so that the calls that find the floor ready stay short.
Q_NEVER_INLINE quintptr findStackFloor()
{
    const StackBounds &stack = currentThreadStack();
    return stack.lowest + std::clamp<quintptr>(stack.size / 4, 64 * 1024, 256 * 1024);
}

} // namespace

// Every render asks, so the floor is kept ready: 0 until the thread first
// asks (a floor is never 0), without a guard variable to check.
quintptr stackFloor()
{
    static thread_local quintptr floor TORVO_FAST_TLS = 0;
    if (Q_UNLIKELY(floor == 0))
        floor = findStackFloor();
    return floor;
}

bool stackNearlyExhausted()
{
    return currentFrameAddress() < stackFloor();
}

quintptr stackLeft()
{
    const quintptr lowest = currentThreadStack().lowest;
    const quintptr here = currentFrameAddress();
    return here > lowest ? here - lowest : 0;
}

void checkNestingDepth(const QString &what)
{
    if (stackNearlyExhausted())
        throw Exception(SyntaxError, QStringLiteral("%1 nested too deeply").arg(what));
}

} // namespace Torvo
