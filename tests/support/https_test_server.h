// A real HTTPS server on 127.0.0.1 (a free port) for the tests of every network rule, on cpp-httplib.
// Register handlers on routes(), call start(), and point the client at url("/path"). The certificate is made
// once per test process with OpenSSL (a self-signed P-256 certificate for 127.0.0.1 and localhost), and the
// program's HTTP client is told to trust it. A plain-HTTP flavour serves the loopback exception.
//
//   HttpsTestServer server;
//   server.routes().Get("/notices", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content(R"({"notices": []})", "application/json");
//   });
//   server.start();
//   auto body = services::bounded_download(server.url("/notices"), 10s, 262144);
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/net/http_client.h"
#include "support/temp_dir.h"

namespace vkt::testing {

class HttpsTestServer {
  public:
    // Https: the certificate the client trusts. Http: plain, for the loopback exception. UntrustedHttps: a
    // certificate of its own that nothing trusts, as a stranger's server would present.
    enum class Scheme { Https, Http, UntrustedHttps };

    // What reached the server, in arrival order (the body is not recorded: handlers see it).
    struct Seen {
        std::string method;
        std::string path;
        httplib::Headers headers;

        // The first value of this header (any letter case), or nothing.
        std::optional<std::string> header(const std::string& name) const {
            auto found = headers.find(name);
            return found == headers.end() ? std::nullopt : std::optional<std::string>(found->second);
        }
    };

    explicit HttpsTestServer(Scheme scheme = Scheme::Https) : scheme_(scheme) {
        if (scheme_ == Scheme::Https) {
            const auto& files = certificate_files();
            server_ =
                std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.private_key.c_str());
        } else if (scheme_ == Scheme::UntrustedHttps) {
            untrusted_ = std::make_unique<TempDir>();
            auto certificate = untrusted_->path() / "stranger.crt";
            auto private_key = untrusted_->path() / "stranger.key";
            write_self_signed(certificate, private_key);
            server_ = std::make_unique<httplib::SSLServer>(certificate.c_str(), private_key.c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        if (!server_->is_valid()) throw std::runtime_error("the test server could not load its certificate");
        server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(seen_mutex_);
            seen_.push_back(Seen{request.method, request.path, request.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~HttpsTestServer() { stop(); }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Handlers are registered here before start().
    httplib::Server& routes() { return *server_; }

    // Answers GET `path` with these bytes.
    void serve(const std::string& path, std::string body,
               std::string content_type = "application/octet-stream") {
        server_->Get(path, [body = std::move(body), content_type = std::move(content_type)](
                               const httplib::Request&, httplib::Response& response) {
            response.set_content(body, content_type);
        });
    }

    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the test server could not bind to 127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Waits for running handlers to return.
    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string base_url() const {
        return std::string(scheme_ == Scheme::Http ? "http" : "https") +
               "://127.0.0.1:" + std::to_string(port_);
    }
    std::string url(std::string_view path) const { return base_url() + std::string(path); }

    std::vector<Seen> seen() const {
        std::lock_guard lock(seen_mutex_);
        return seen_;
    }
    std::size_t requests_to(std::string_view path) const {
        std::lock_guard lock(seen_mutex_);
        std::size_t count = 0;
        for (const auto& request : seen_) count += request.path == path ? 1 : 0;
        return count;
    }

    static const std::filesystem::path& certificate_path() { return certificate_files().certificate; }

    // A port on 127.0.0.1 that nobody listens on (bound, then released).
    static int closed_port() {
        int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (probe >= 0) ::close(probe);
        if (port == 0) throw std::runtime_error("no free port on 127.0.0.1");
        return port;
    }

  private:
    // Made on first use and kept for the whole test process, so that the client trusts one certificate.
    struct CertificateFiles {
        CertificateFiles() {
            write_self_signed(certificate, private_key);
            if (!services::http::trust_extra_certificate(certificate))
                throw std::runtime_error("the client does not accept the test certificate");
        }
        TempDir folder;
        std::filesystem::path certificate = folder.path() / "server.crt";
        std::filesystem::path private_key = folder.path() / "server.key";
    };

    static const CertificateFiles& certificate_files() {
        static const CertificateFiles files;
        return files;
    }

    static void write_self_signed(const std::filesystem::path& certificate_file,
                                  const std::filesystem::path& key_file) {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        if (!key || !certificate) throw std::runtime_error("OpenSSL could not make a test key");
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        for (auto [id, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                 std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                 std::pair{NID_subject_key_identifier, "hash"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
            if (!extension) throw std::runtime_error("OpenSSL refused a test certificate extension");
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        if (X509_sign(certificate, key, EVP_sha256()) <= 0)
            throw std::runtime_error("OpenSSL could not sign");
        FILE* out = std::fopen(certificate_file.c_str(), "wb");
        bool written = out && PEM_write_X509(out, certificate) == 1;
        if (out) std::fclose(out);
        out = std::fopen(key_file.c_str(), "wb");
        written =
            written && out && PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (out) std::fclose(out);
        X509_free(certificate);
        EVP_PKEY_free(key);
        if (!written) throw std::runtime_error("the test certificate could not be written");
    }

    Scheme scheme_;
    std::unique_ptr<TempDir> untrusted_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex seen_mutex_;
    std::vector<Seen> seen_;
};

}  // namespace vkt::testing
