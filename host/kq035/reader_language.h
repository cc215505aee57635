// The tool speaks the language of the reader's locale, from the catalogs installed beside it.
#pragma once

namespace kq::tool {

// Binds the catalogs of share/locale as seen from the tool's folder, installed or in the build tree.
void follow_reader_language();

}  // namespace kq::tool
