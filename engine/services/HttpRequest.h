#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// One HTTPS request, performed on a worker thread of its own so that a slow or silent server
// never holds up a frame. The caller keeps the returned handle and polls done() from the main
// thread (a routine's WaitUntil), then reads the response there. Dropping the handle early is
// safe: the worker finishes on its own, bounded by the timeouts, and frees what it shares.
struct HttpRequestOptions {
    std::string url;  // https only; any other scheme is refused before a connection is made
    std::string method = "POST";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    float connectTimeout = 5.0f;  // s, to open the connection and finish the TLS handshake
    float totalTimeout = 10.0f;   // s, for the whole exchange
    // An extra certificate authority to trust, as a PEM file (a private test server); empty trusts
    // the system's store only. Peer and host verification stay on either way.
    std::string trustedCaFile;
    size_t maxResponseBytes = 64 * 1024;  // the answer is cut here; the rest is read and dropped
};

struct HttpResponse {
    bool transferred = false;  // an HTTP answer arrived (any status)
    long status = 0;           // HTTP status code, 0 without an answer
    std::string body;          // at most maxResponseBytes
    std::string error;         // why there was no answer, or the status line when it was not 2xx
    bool Success() const { return transferred && status >= 200 && status < 300; }
};

class HttpRequest {
  public:
    // Starts the request at once. A refused address (not https, empty host) completes
    // immediately with the reason in error.
    static std::shared_ptr<HttpRequest> Start(HttpRequestOptions options);

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Valid once done() is true.
    const HttpResponse& response() const { return response_; }

    HttpRequest() = default;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

  private:
    static void Perform(std::shared_ptr<HttpRequest> self, HttpRequestOptions options);
    HttpResponse response_;
    std::atomic<bool> done_{false};
};

// True for "https://host..." with a non-empty host (case-insensitive scheme).
bool IsHttpsUrl(const std::string& url);

// The answer as printable text for a log line: at most maxChars characters, control and
// non-UTF-8 bytes replaced by '?', and "..." appended when it was cut.
std::string PrintableExcerpt(const std::string& bytes, size_t maxChars);

}  // namespace eng
