#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A one-thread HTTPS server on 127.0.0.1 with a fresh self-signed certificate for "localhost",
// for tests of the game's web requests. It answers every request the same way.
class TlsTestServer {
  public:
    enum class Mode { Ok, ServerError, Silent };

    // Writes the certificate (PEM) to certPath so clients can trust it.
    TlsTestServer(Mode mode, const std::string& certPath);
    ~TlsTestServer();

    int port() const { return port_; }
    std::string BaseUrl() const { return "https://localhost:" + std::to_string(port_); }
    // Bodies and request lines of the requests received so far.
    std::vector<std::string> Bodies() const;
    std::vector<std::string> RequestLines() const;
    std::vector<std::string> Headers() const;

    // A loopback port with nothing listening on it (bound, then closed).
    static int UnusedPort();

  private:
    void Serve();
    void Handle(void* ssl);
    Mode mode_;
    int listenFd_ = -1;
    int port_ = 0;
    void* ctx_ = nullptr;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_, lines_, headers_;
    std::thread thread_;
};

}  // namespace testing_support
