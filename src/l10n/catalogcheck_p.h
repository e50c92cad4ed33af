// SPDX-License-Identifier: MIT
#ifndef TORVO_CATALOGCHECK_P_H
#define TORVO_CATALOGCHECK_P_H

#include <QtCore/qbytearrayview.h>
#include <QtCore/qstring.h>

namespace Torvo {

/*
 * Why QTranslator must not be given data as a compiled translation catalog
 * (.qm file); a null string when it may.
 *
 * QTranslator trusts the lengths and offsets inside a catalog when it
 * translates, so everything it reads is checked here: the magic number;
 * each section within the file; the hash table whole entries pointing into
 * the messages; every message record it reaches, field by field, within
 * the messages; the context table (when there is one) with a size above
 * zero and each of its chains within it. A catalog that lists other
 * catalogs it depends on is refused: QTranslator would load those itself,
 * unchecked, and a catalog that depends on itself recurses without end.
 */
[[nodiscard]] QString catalogFault(QByteArrayView data);

} // namespace Torvo

#endif // TORVO_CATALOGCHECK_P_H
