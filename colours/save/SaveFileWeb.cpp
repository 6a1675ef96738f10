// Saving in the web page: the page has no files of its own, so the two
// lines go to the browser, which downloads them under the last component
// of the name typed (a drive or folder in front names nothing here). The
// browser keeps whatever its download folder holds already.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "colours/save/SaveFile.h"

namespace tintlab {

namespace {

// clang-format off
EM_JS(void, tintlab_download, (const char* name, const char* bytes, int length), {
    Module.tintlabDownload(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
});
// clang-format on

}  // namespace

bool SaveStatementFile(const char* name, const char* statement, SaveReport& report) {
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    if (*base == '\0' || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
        std::snprintf(report.reason, sizeof report.reason, "%s", "the name ends in a folder, not a file");
        return false;
    }
    char bytes[kLongestTintLabFile + 1];
    const int length = std::snprintf(bytes, sizeof bytes, "%s\r\n%s\r\n", kSavedFileComment, statement);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof bytes) {
        std::snprintf(report.reason, sizeof report.reason, "%s", "the statement is too long");
        return false;
    }
    tintlab_download(base, bytes, length);
    report.written = true;
    return true;
}

}  // namespace tintlab
