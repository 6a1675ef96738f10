/*
 * Expands a leading "~" or "~user" of a typed path into a caller's buffer. ExpandHomeName splits
 * the name and picks the directory, and Join does the bounded copying for every outcome that
 * yields a path.
 */
#include "colours/save/HomeName.h"

#include <cstring>

namespace tintlab {

namespace {

HomeNameResult Join(std::string_view first, std::string_view rest, char* out, std::size_t size) {
    // Equality is refused too, as the closing zero needs a byte: 4 + 4 characters need a size of
    // 9. Nothing is written then.
    if (first.size() + rest.size() >= size) return HomeNameResult::TooLong;
    // (An empty view may have no data at all, which memcpy may not be given.)
    if (!first.empty()) std::memcpy(out, first.data(), first.size());
    if (!rest.empty()) std::memcpy(out + first.size(), rest.data(), rest.size());
    out[first.size() + rest.size()] = '\0';
    return HomeNameResult::Expanded;
}

}  // namespace

HomeNameResult ExpandHomeName(const char* typed, const char* home, FindHomeDirectory findHome, char* out,
                              std::size_t size) {
    const std::string_view name = typed;
    if (name.empty() || name[0] != '~') {
        return Join(name, {}, out, size) == HomeNameResult::Expanded ? HomeNameResult::AsTyped
                                                                     : HomeNameResult::TooLong;
    }
    const std::size_t slash = name.find('/');
    // For "~ann/mail" the slash is at 4, so user is the 3 characters "ann" and rest is "/mail",
    // slash included.
    const std::string_view user =
        name.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : name.substr(slash);
    const char* directory = user.empty() && home != nullptr ? home : findHome(user);
    if (directory == nullptr) {
        if (user.empty()) return HomeNameResult::NoHome;
        // An unknown user is no error: the name is kept literally, tilde included.
        return Join(name, {}, out, size) == HomeNameResult::Expanded ? HomeNameResult::AsTyped
                                                                     : HomeNameResult::TooLong;
    }
    return Join(directory, rest, out, size);
}

}  // namespace tintlab
