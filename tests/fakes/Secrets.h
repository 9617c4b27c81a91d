#pragma once

#include <QByteArray>
#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace vynlex::secrets {

/// What tests give the kit that nobody may find again: not on a console, in an error text, in an address, in a file.
/// Each holds the first of the marks below, which nothing else does.
inline constexpr QLatin1StringView speechKey("speech-key-Nobody-May-See");
inline constexpr QLatin1StringView translationKey("translation-key-Nobody-May-See");
inline constexpr QLatin1StringView webToken("web-token-Nobody-May-See");
/// Of the user "me".
inline constexpr QLatin1StringView jwt("eyJhbGciOiJIUzI1NiJ9.eyJ1c2VySWQiOiJtZSJ9.signature-Nobody-May-See");
inline constexpr QLatin1StringView chatText("words-Nobody-May-See");

/// The secrets above, the sandbox's keys and users, any JSON web token, any private key. scripts/lib/check-secrets
/// reads these lines.
inline constexpr std::array marks{
    "Nobody-May-See",         //
    "sandbox-speech-key",     //
    "sandbox-translator-key", //
    "web-token-",             //
    "eyJhbGciOi",             //
    "PRIVATE KEY-----",
};

inline bool areShownIn(const QByteArray &bytes)
{
    return std::ranges::any_of(marks, [&](const char *mark) { return bytes.contains(mark); });
}

} // namespace vynlex::secrets
