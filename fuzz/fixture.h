// SPDX-License-Identifier: MIT
#ifndef TORVO_FUZZ_FIXTURE_H
#define TORVO_FUZZ_FIXTURE_H

// What the fuzz targets share: a quiet Qt, an engine that finds the plugins
// of the build tree and a small script library, a German localizer with a
// small catalog, and a fixed context of the kinds of values templates meet.

#include <QtCore/qbytearray.h>
#include <QtCore/qsharedpointer.h>
#include <QtCore/qstring.h>
#include <QtCore/qvariant.h>

#include <cstddef>
#include <cstdint>

namespace Torvo {
class AbstractLocalizer;
class Engine;
}

namespace TorvoFuzz {

// The most characters one render may write: enough for every construct,
// small enough that each input runs in milliseconds.
constexpr qsizetype OutputLimit = 1 << 16;

/// Sets up Qt once: an application object, no log output.
void initialize();

/*
 * An engine with the standard libraries and an in-memory loader holding
 * "base.html" (a parent with blocks) and "partial.html" (a template to
 * include), so that extends and include are reached. Templates may load
 * the i18n library and the script library fuzzjs (filters shout, bold,
 * kind, keys; tags greet and repeat). One engine for each smart-trim
 * setting.
 */
Torvo::Engine *engine(bool smartTrim);

/*
 * A QtLocalizer for de_DE with the catalog "fuzz" (Hello, Open in the
 * context menu, "%1 of %2", "%n file(s)", "%n item(s) in %1" in the context
 * cart).
 */
QSharedPointer<Torvo::AbstractLocalizer> localizer();

/// The translation texts of that catalog, and the contexts it uses.
extern const char *const catalogTexts[5];
extern const char *const catalogContexts[3];

/// Nested hashes and lists, strings with markup, numbers, dates.
QVariantHash variables();

/// The input as text: the bytes read as UTF-8.
QString text(const uint8_t *data, size_t size);

} // namespace TorvoFuzz

#endif // TORVO_FUZZ_FIXTURE_H
