/*
 * Runs one HTTPS exchange through libcurl on a detached thread and hands the answer back through a
 * shared handle. Start checks the address, sets the library up and launches Perform, which fills a
 * private response, moves it into the handle and then sets the done flag. That release store pairs
 * with the acquire load in done(), so a caller that has seen true may read the response without a
 * lock. PrintableExcerpt stands apart and turns raw answer bytes into text fit for a log.
 */
#include "engine/services/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

namespace eng {
namespace {

// libcurl's global set-up is not thread-safe: do it once, before the first worker starts.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body is borrowed from Perform's local response, and limit counts the whole body, not one
// chunk.
struct Sink {
    std::string* body;
    size_t limit;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Comparing first keeps the unsigned subtraction from wrapping. With a limit of 65536, 60000
    // bytes held and 16384 arriving, room is 5536: that much is kept and 16384 is still reported.
    const size_t room = sink->limit > sink->body->size() ? sink->limit - sink->body->size() : 0;
    sink->body->append(data, std::min(n, room));
    return n;  // accept everything so the transfer ends normally; the excess is dropped
}

// The lower bound yields 1 ms rather than 0, which libcurl would take as "use the default" or "no
// limit"; the upper bound is 600000 ms.
long Millis(float seconds) {
    return static_cast<long>(std::clamp(seconds, 0.001f, 600.0f) * 1000.0f);
}

}  // namespace

bool IsHttpsUrl(const std::string& url) {
    static const std::string scheme = "https://";
    // Also guarantees that the character after the scheme exists when it is read below.
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    const char first = url[scheme.size()];
    return first != '/' && first != '?' && first != '#' && first != ':';
}

std::shared_ptr<HttpRequest> HttpRequest::Start(HttpRequestOptions options) {
    auto request = std::make_shared<HttpRequest>();
    if (!IsHttpsUrl(options.url)) {
        request->response_.error = "refused: only https addresses are used";
        request->done_.store(true, std::memory_order_release);
        return request;
    }
    InitCurlOnce();
    // The thread gets its own shared pointer and its own options, so neither depends on the caller
    // keeping anything.
    std::thread(&HttpRequest::Perform, request, std::move(options)).detach();
    return request;
}

void HttpRequest::Perform(std::shared_ptr<HttpRequest> self, HttpRequestOptions options) {
    HttpResponse out;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "could not start a transfer";
    } else {
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : options.headers) {
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        }
        // Zeroed so that a failure without a detailed message is recognised below and falls back
        // to the generic text.
        char errorText[CURL_ERROR_SIZE] = {0};
        Sink sink{&out.body, options.maxResponseBytes};
        curl_easy_setopt(curl, CURLOPT_URL, options.url.c_str());
        // Redirects could lead to plain http; the protocol list forbids any other scheme too.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        // A redirect is therefore reported like any other answer: a 302 gives transferred true,
        // Success() false and the error "HTTP 302".
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.trustedCaFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, options.trustedCaFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, Millis(options.connectTimeout));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, Millis(options.totalTimeout));
        // Worker threads must not use signals for timeouts.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
        if (options.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps this pointer without copying, so options must live until the transfer
            // ends. The explicit size lets a body contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body.size()));
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        const CURLcode code = curl_easy_perform(curl);
        // This means an answer came, not that the server agreed: a 404 lands here too and keeps
        // its body. On failure transferred stays false, though part of a body may already have
        // been stored.
        if (code == CURLE_OK) {
            out.transferred = true;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
            if (!out.Success()) out.error = "HTTP " + std::to_string(out.status);
        } else {
            out.error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    self->response_ = std::move(out);
    self->done_.store(true, std::memory_order_release);
}

// Steps through whole UTF-8 sequences, so a cut cannot split a character. maxChars counts
// characters, not bytes: the result can take up to four bytes for each, plus the dots.
std::string PrintableExcerpt(const std::string& bytes, size_t maxChars) {
    std::string out;
    size_t chars = 0;
    size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    while (i < n && chars < maxChars) {
        const unsigned char c = s[i];
        size_t len = 0;
        // The lead byte gives the length. 0xC0 and 0xC1 could only start overlong forms and bytes
        // above 0xF4 lie outside Unicode, so they keep length 0, as stray continuation bytes do.
        if (c < 0x80) {
            len = 1;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            len = 4;
        }
        bool valid = len > 0 && i + len <= n;
        for (size_t k = 1; valid && k < len; ++k) valid = (s[i + k] & 0xC0) == 0x80;
        if (!valid) {
            out += '?';
            ++i;
        } else if (len == 1) {
            // Line breaks and tabs become spaces to keep the excerpt on one line.
            out += (c < 0x20 || c == 0x7F) ? (c == '\n' || c == '\t' || c == '\r' ? ' ' : '?')
                                           : static_cast<char>(c);
            ++i;
        } else {
            out.append(bytes, i, len);
            i += len;
        }
        ++chars;
    }
    // "abcd" with maxChars 3 gives "abc...", with 4 just "abcd".
    if (i < n) out += "...";
    return out;
}

}  // namespace eng
