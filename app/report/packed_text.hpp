// Text packed to ride inside a web page: gzip, then base64, which a browser
// unpacks with atob and DecompressionStream("gzip").
#pragma once

#include <string>
#include <string_view>

namespace qv::tool {

// gzip of `text` at the best compression. Throws std::bad_alloc when memory
// runs out.
std::string gzipText(std::string_view text);

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace qv::tool
