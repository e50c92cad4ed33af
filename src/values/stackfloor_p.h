// SPDX-License-Identifier: MIT
#ifndef TORVO_STACKFLOOR_P_H
#define TORVO_STACKFLOOR_P_H

#include <QtCore/qglobal.h>

namespace Torvo {

/*
 * The lowest address that the calling thread's frames may reach before
 * stackNearlyExhausted() answers true. A render reads it once and compares
 * frame addresses against it, instead of asking for the thread's stack at
 * every level.
 */
quintptr stackFloor();

/// The address of the caller's frame, for comparing against stackFloor().
inline quintptr currentFrameAddress()
{
    return reinterpret_cast<quintptr>(__builtin_frame_address(0));
}

} // namespace Torvo

#endif // TORVO_STACKFLOOR_P_H
