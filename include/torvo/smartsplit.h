// SPDX-License-Identifier: MIT
#ifndef TORVO_SMARTSPLIT_H
#define TORVO_SMARTSPLIT_H

#include <torvo/torvo_export.h>

#include <QtCore/qstringlist.h>

/**
 * \file
 * The splitting of tag content into words, for tag libraries and tools.
 */

namespace Torvo {

/**
 * Splits tag content into words at white space, keeping quoted sections
 * whole, as tags split their arguments: «with x="a b" y» gives «with»,
 * «x="a b"», «y».
 *
 * Quotes stay in the words. AbstractNodeFactory::smartSplit() is the same
 * for node factories.
 */
TORVO_EXPORT QStringList smartSplit(const QString &tagContent);

} // namespace Torvo

#endif // TORVO_SMARTSPLIT_H
