// The HTTP client's text helpers: form encoding, response header splitting and what counts
// as a secret when logging.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "services/http_text.h"

// Turns a helper's SDL-allocated result into a std::string and frees it, so every case releases
// its buffer right after the comparison. A null result becomes "(null)", which no expected value
// in these tables equals, so a failed allocation shows up as a mismatch instead of a crash.
static std::string take(char *text)
{
    std::string s = text ? text : "(null)";
    SDL_free(text);
    return s;
}

TEST(HttpText, UrlEscapeKeepsOnlyUnreservedBytes)
{
    // Letters, digits and - . _ ~ pass through unchanged. Every other byte becomes % and two
    // uppercase hex digits, and that includes % itself and each byte of a multi-byte UTF-8
    // character. For example, the two bytes C3 A9 become "%C3%A9".
    struct Case { const char *in, *out; } cases[] = {
        { "", "" }, { "aZ09-._~", "aZ09-._~" }, { "x y", "x%20y" }, { "a/&=+?#%", "a%2F%26%3D%2B%3F%23%25" },
        { "\xC3\xA9\x01\xFF", "%C3%A9%01%FF" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(take(url_escape(c.in)), c.out) << c.in;
    }
}

TEST(HttpText, RedactsOnlyUserInformation)
{
    // Only the authority's user part is replaced, up to its last @ ("u:p@ss@host" keeps just
    // "host"). An @ that comes after the path, query or fragment has begun is left alone. A URL
    // without a scheme is still treated as starting with an authority.
    struct Case { const char *in, *out; } cases[] = {
        { "http://u:p@host/x", "http://[redacted]@host/x" },
        { "https://name@host:8080", "https://[redacted]@host:8080" },
        { "http://u:p@ss@host/x?y=@z", "http://[redacted]@host/x?y=@z" },
        { "http://host/path@not-user", "http://host/path@not-user" },
        { "http://host?q=a@b", "http://host?q=a@b" },
        { "u:p@host/x", "[redacted]@host/x" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(take(http_redact_url(c.in)), c.out) << c.in;
    }
}

TEST(HttpText, RedactsQueryAndFragmentParametersNamedLikeSecrets)
{
    // Parameters may be separated by & or ;. Names are compared case-insensitively and after
    // percent-decoding, so "acc%65ss_tok%65n" counts as access_token. An empty value is still
    // replaced. The path segment "token=path", the value "token" and the bare "keyless" are not
    // parameters with a secret name, so they stay.
    struct Case { const char *in, *out; } cases[] = {
        { "http://h/x?token=abc&level=3", "http://h/x?token=[redacted]&level=3" },
        { "http://h/x?level=3&key=k1;password=p1", "http://h/x?level=3&key=[redacted];password=[redacted]" },
        { "https://h/?Access_Token=a&API_KEY=b&client_secret=c&X-Amz-Signature=d&sig=e",
          "https://h/?Access_Token=[redacted]&API_KEY=[redacted]&client_secret=[redacted]&X-Amz-Signature=[redacted]"
          "&sig=[redacted]" },
        { "http://h/?pwd=1&pass=2&passwd=3&sessionid=4&auth=5",
          "http://h/?pwd=[redacted]&pass=[redacted]&passwd=[redacted]&sessionid=[redacted]&auth=[redacted]" },
        { "http://h/?acc%65ss_tok%65n=x", "http://h/?acc%65ss_tok%65n=[redacted]" },
        { "http://h/cb#access_token=t&state=s", "http://h/cb#access_token=[redacted]&state=s" },
        { "http://u:p@h/?token=t", "http://[redacted]@h/?token=[redacted]" },
        { "http://h/token=path?q=token&page=2&keyless", "http://h/token=path?q=token&page=2&keyless" },
        { "http://h/?token=&=x&&", "http://h/?token=[redacted]&=x&&" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(take(http_redact_url(c.in)), c.out) << c.in;
    }
}

// One rule for every name a secret may hide behind: each name is kept out of the log alike as
// a header, a query parameter and a fragment parameter.
TEST(HttpText, SecretNamesAreRedactedAlikeInHeadersQueriesAndFragments)
{
    // A plain substring test is not what these cases expect. "footprint" and "hotplug" contain
    // "otp" and "design" contains "sig", yet all three are marked not secret. "X-Api" and "pwdx"
    // also stay visible while "X-API-Key" and "pwd" do not.
    struct Case { const char *name; bool secret; } cases[] = {
        { "Authorization", true }, { "proxy-authorization", true }, { "COOKIE", true }, { "Set-Cookie", true },
        { "X-Auth", true }, { "auth", true }, { "X-Auth-Token", true }, { "oauth_verifier", true },
        { "code", true }, { "X-Error-Code", true }, { "Client-Secret", true }, { "x-apikey", true },
        { "X-API-Key", true }, { "X-Api_Key", true }, { "X-Password", true }, { "X-Passwd", true },
        { "pass", true }, { "pwd", true }, { "sig", true }, { "X-Hub-Signature", true }, { "sessionid", true },
        { "X-Credentials", true }, { "access_token", true }, { "acc%65ss_tok%65n", true },
        { "Content-Type", false }, { "Content-Encoding", false }, { "Keep-Alive", false }, { "Location", false },
        { "state", false }, { "level", false }, { "X-Api", false }, { "Tok-en", false }, { "design", false },
        { "pwdx", false }, { "jwt", true }, { "X-JWT-Assertion", true }, { "csrfmiddlewaretoken", true },
        { "X-CSRF", true }, { "Bearer", true }, { "x-bearer", true }, { "otp", true }, { "X-OTP", true },
        { "otp_value", true }, { "footprint", false }, { "hotplug", false }, { "X-Sig", true },
    };
    for (const Case &c : cases) {
        // The name is passed with an explicit length, the same way header names sliced out of a
        // line are passed, so it need not end in a NUL.
        EXPECT_EQ(http_name_is_secret(c.name, SDL_strlen(c.name)), c.secret) << "header " << c.name;
        // Each name is tried as the first parameter with a harmless "page=2" after it. This checks
        // that redaction stops at the & and leaves the next parameter as it was.
        std::string query = std::string("http://h/?") + c.name + "=v1&page=2";
        std::string fragment = std::string("http://h/#") + c.name + "=v1&page=2";
        const char *shown = c.secret ? "=[redacted]&page=2" : "=v1&page=2";
        EXPECT_EQ(take(http_redact_url(query.c_str())), std::string("http://h/?") + c.name + shown) << "query";
        EXPECT_EQ(take(http_redact_url(fragment.c_str())), std::string("http://h/#") + c.name + shown) << "fragment";
    }
}

TEST(HttpText, SplitsHeaderLinesAtTheFirstColon)
{
    // The line is split at its first colon, so "12:30:00" stays whole in the value. Blanks around
    // the value and a trailing CR LF are trimmed. A line that starts with a blank (a folded
    // continuation) or has an empty name is refused, but an empty value is accepted.
    struct Case { const char *line; bool ok; const char *name, *value; } cases[] = {
        { "Content-Type: text/html\r\n", true, "Content-Type", "text/html" },
        { "  X-Time:\t12:30:00  ", true, "X-Time", "12:30:00" },
        { "X-Empty:", true, "X-Empty", "" },
        { "  continued folded line", false, "", "" },
        { ": no name", false, "", "" },
        { "", false, "", "" },
    };
    for (const Case &c : cases) {
        // Zero-initialized so the struct holds defined values for the refused cases, whose fields
        // are never read.
        HttpHeaderSlices h = {};
        // ASSERT ends the whole test on the first wrong verdict, because the checks on the slices
        // below would be meaningless after it.
        ASSERT_EQ(http_split_header_line(c.line, SDL_strlen(c.line), &h), c.ok) << c.line;
        if (c.ok) {
            // Name and value are pointer-and-length slices into the line, not NUL-terminated
            // strings, so they are copied by length.
            EXPECT_EQ(std::string(h.name, h.name_len), c.name);
            EXPECT_EQ(std::string(h.value, h.value_len), c.value);
        }
    }
}

// Header values as the log shows them, a request's and a response's alike: a URL a header
// carries (a redirect's target, an OAuth callback's code, a token in a fragment) is redacted as
// a request line is, whether it has a scheme or is scheme-relative; a secret header not at all.
TEST(HttpText, HeaderValuesAreLoggedRedactedLikeRequestLines)
{
    // Location, Content-Location and Refresh are matched case-insensitively and redacted even when
    // their value is a relative path. Refresh is redacted after its "url=". Set-Cookie is replaced
    // entirely. In any other header, such as X-Location, only text that begins a URL with a scheme
    // or "//" is redacted, so "/cb?code=kept" and "a//b?token=kept" stay. Each <...> in Link is
    // handled on its own.
    struct Case { const char *name, *value, *shown; } cases[] = {
        { "Location", "https://h/cb?code=LOCSECRET1&state=s", "https://h/cb?code=[redacted]&state=s" },
        { "location", "/cb#access_token=t&x=1", "/cb#access_token=[redacted]&x=1" },
        { "Content-Location", "http://u:pw@h/x?sig=abc", "http://[redacted]@h/x?sig=[redacted]" },
        { "CONTENT-LOCATION", "/plain/path", "/plain/path" },
        { "Refresh", "0; url=https://h/cb?code=c1", "0; url=https://h/cb?code=[redacted]" },
        { "refresh", "5;URL=/next?token=t2&page=2", "5;URL=/next?token=[redacted]&page=2" },
        { "Set-Cookie", "session=s3", "[redacted]" },
        { "X-Location", "/cb?code=kept", "/cb?code=kept" },
        { "Link", "<https://u:pw@h/a?token=t1>; rel=\"next\", <http://v:pw@g/b?sig=s&x=1>; rel=\"last\"",
          "<https://[redacted]@h/a?token=[redacted]>; rel=\"next\", <http://[redacted]@g/b?sig=[redacted]&x=1>; "
          "rel=\"last\"" },
        { "X-Reset-Url", "https://h/reset?otp=123456&user=a", "https://h/reset?otp=[redacted]&user=a" },
        { "X-Note", "see https://h/x?jwt=abc, or mailto:a@b", "see https://h/x?jwt=[redacted], or mailto:a@b" },
        { "Content-Type", "text/html; charset=utf-8", "text/html; charset=utf-8" },
        { "X-Next", "//host/a?token=t3&page=2", "//host/a?token=[redacted]&page=2" },
        { "X-Links", "<//h/a?sig=s1>, <//g/b#access_token=s2>", "<//h/a?sig=[redacted]>, <//g/b#access_token=[redacted]>" },
        { "X-Next", "next=//h/a?code=c2 or later", "next=//h/a?code=[redacted] or later" },
        { "Referer", "https://h/p#access_token=abc", "https://h/p#access_token=[redacted]" },
        { "Referer", "http://h/p?state=s#id_token=t5&scope=x", "http://h/p?state=s#id_token=[redacted]&scope=x" },
        { "X-Ratio", "a//b?token=kept, 1/2", "a//b?token=kept, 1/2" },
        { "Date", "Tue, 15 Nov 1994 08:12:31 GMT", "Tue, 15 Nov 1994 08:12:31 GMT" },
        { "X-Empty", "", "" },
    };
    for (const Case &c : cases) {
        // Only the name takes a length; the value is passed as a NUL-terminated string.
        EXPECT_EQ(take(http_header_value_for_log(c.name, SDL_strlen(c.name), c.value)), c.shown) << c.name;
    }
}
