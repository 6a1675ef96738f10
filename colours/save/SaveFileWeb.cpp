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
    const TintLabFile file = ComposeTintLabFile(statement);
    if (file.length == 0) {
        std::snprintf(report.reason, sizeof report.reason, "%s", "the statement is too long");
        return false;
    }
    std::snprintf(report.savedAs, sizeof report.savedAs, "%s", base);
    tintlab_download(base, file.bytes, static_cast<int>(file.length));
    report.written = true;
    return true;
}

}  // namespace tintlab
