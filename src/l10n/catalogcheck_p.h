// SPDX-License-Identifier: MIT
#ifndef TORVO_CATALOGCHECK_P_H
#define TORVO_CATALOGCHECK_P_H

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

namespace Torvo {

/*
 * The bytes to give QTranslator for the compiled translation catalog
 * (.qm file) file: its bytes and 256 zeros, which end the walks QTranslator
 * makes past a context table; null, with the reason in *fault, when the
 * catalog fails the check.
 *
 * QTranslator trusts the lengths and offsets inside a catalog when it
 * translates, so everything it reads is checked: the magic number; each
 * section within the file; the hash table whole entries pointing into the
 * messages; every message record it reaches, field by field, within the
 * messages; the context table (when there is one) with a size above zero,
 * its buckets within it and its chains starting within the file. A
 * catalog that lists other catalogs it depends on is refused: QTranslator
 * would load those itself, unchecked, and a catalog that depends on itself
 * recurses without end.
 */
[[nodiscard]] QByteArray checkedCatalog(const QByteArray &file, QString *fault);

} // namespace Torvo

#endif // TORVO_CATALOGCHECK_P_H
