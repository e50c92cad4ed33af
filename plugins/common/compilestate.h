// SPDX-License-Identifier: MIT
#ifndef TORVO_PLUGINSUPPORT_COMPILESTATE_H
#define TORVO_PLUGINSUPPORT_COMPILESTATE_H

#include <torvo/parser.h>

namespace Torvo::PluginSupport {

/*
 * What the tags of one compile share (the named cycles, the block names
 * seen): a QObject of type T, which has a constructor taking its parent,
 * kept as a child of the parser. It lasts exactly one compile and serves
 * every factory of it; the first factory that asks makes it.
 */
template<typename T>
T *compileState(Parser *p)
{
    auto *state = p->findChild<T *>(QString(), Qt::FindDirectChildrenOnly);
    return state ? state : new T(p);
}

} // namespace Torvo::PluginSupport

#endif // TORVO_PLUGINSUPPORT_COMPILESTATE_H
