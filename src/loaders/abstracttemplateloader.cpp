// SPDX-License-Identifier: MIT
#include <torvo/abstracttemplateloader.h>

namespace Torvo {

AbstractTemplateLoader::~AbstractTemplateLoader() = default;

} // namespace Torvo
