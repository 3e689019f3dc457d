/*
 * Serves HTTPS on a free loopback port, recording complete requests and answering by mode. The
 * constructor writes the certificate and binds the port before it starts the thread, so both are
 * ready for clients once it returns. The thread takes one connection at a time: Serve accepts it
 * and does the handshake, then Handle reads one request, stores it under the mutex and replies.
 * The accessors return copies made under the same mutex.
 */
#include "tests/support/TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace testing_support {
namespace {

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here, since it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("test certificate extension");
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A P-256 key and a one-day self-signed certificate naming localhost and 127.0.0.1.
SSL_CTX* MakeContext(const std::string& certPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::time(nullptr)));
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen(certPath.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write the test certificate");
    PEM_write_X509(f, cert);
    std::fclose(f);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    // The context holds its own references to both, so the local ones can go.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

}  // namespace

TlsTestServer::TlsTestServer(Mode mode, const std::string& certPath) : mode_(mode) {
    ctx_ = MakeContext(certPath);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads back which.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0) {
        throw std::runtime_error("test server cannot listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, as Serve uses the socket and the context at once.
    thread_ = std::thread([this] { Serve(); });
}

TlsTestServer::~TlsTestServer() {
    // The thread must have ended before its socket and context are released. An idle Serve sees
    // the flag within its 50 ms poll, a silent Handle within about 20 ms.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

int TlsTestServer::UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::vector<std::string> TlsTestServer::Bodies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_;
}
std::vector<std::string> TlsTestServer::RequestLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}
std::vector<std::string> TlsTestServer::Headers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return headers_;
}

void TlsTestServer::Serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The timeout brings the loop back to check stop_, where a bare accept would block until a
        // client came.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, fd);
        // A client that breaks off the handshake leaves nothing recorded, and the loop goes on to
        // the next one.
        if (SSL_accept(ssl) == 1) Handle(ssl);
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ::close(fd);
    }
}

void TlsTestServer::Handle(void* handle) {
    SSL* ssl = static_cast<SSL*>(handle);
    std::string data;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    while (true) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        // A connection that ends before the request is whole is dropped unrecorded.
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
        if (headerEnd == std::string::npos) {
            // Searches all the data so far, so a blank line split between two reads is still
            // found.
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const std::string head = data.substr(0, headerEnd);
                const size_t at = head.find("Content-Length: ");
                // 16 is the length of the text searched for; stoul stops at the first character
                // that is no digit.
                if (at != std::string::npos) contentLength = std::stoul(head.substr(at + 16));
            }
        }
        // With headerEnd at 100 and a length of 20, reading stops at 124 bytes, the 4 being the
        // blank line. Without a length the request ends there.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
    }
    {
        // Recorded before the reply, so a client that has its answer finds the request in the
        // lists. The block frees the mutex before the silent wait, which would otherwise lock out
        // the accessors.
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(data.substr(0, data.find("\r\n")));
        headers_.push_back(data.substr(0, headerEnd));
        bodies_.push_back(data.substr(headerEnd + 4, contentLength));
    }
    // The connection stays open without a reply until the destructor sets stop_, and no other
    // client is served meanwhile.
    if (mode_ == Mode::Silent) {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }
    const std::string body = mode_ == Mode::Ok ? "stored" : "failed";
    const std::string status = mode_ == Mode::Ok ? "200 OK" : "500 Internal Server Error";
    // The close header matches Serve, which ends the connection after one request.
    const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
}

}  // namespace testing_support
