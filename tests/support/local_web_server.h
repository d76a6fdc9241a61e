// An HTTP server on 127.0.0.1 at a port the system picks, standing in for the maker's web
// service. Register the routes on server(), then Start(); the destructor stops it.
//
// Also keeps the client's requests off any proxy named in the environment, so that a test talks
// to nothing but this server.
#pragma once

#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test {

// One part of a multipart form as the server received it, in the order it came.
struct ReceivedPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string data;
};

class LocalWebServer {
 public:
  // Plain HTTP.
  LocalWebServer() : LocalWebServer(std::make_unique<httplib::Server>(), "http") {}
  // HTTPS with the certificate and key in these PEM files.
  LocalWebServer(const std::string& certificate, const std::string& key)
      : LocalWebServer(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str()),
                       "https") {}
  ~LocalWebServer() { Stop(); }
  LocalWebServer(const LocalWebServer&) = delete;
  LocalWebServer& operator=(const LocalWebServer&) = delete;

  httplib::Server& server() { return *server_; }

  // Starts serving; returns once the server accepts connections.
  void Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) {
      std::this_thread::yield();
    }
  }

  void Stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  // The address to configure as the web host ("http://127.0.0.1:PORT", or https).
  std::string Host() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

  // Serves `body` at `path` for GET.
  void ServeText(const std::string& path, const std::string& body) {
    server_->Get(path, [body](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "text/plain");
    });
  }

  // Reads a multipart POST part by part, keeping their order.
  static std::vector<ReceivedPart> ReadParts(const httplib::ContentReader& reader) {
    std::vector<ReceivedPart> parts;
    reader(
        [&](const httplib::MultipartFormData& header) {
          parts.push_back({header.name, header.filename, header.content_type, ""});
          return true;
        },
        [&](const char* data, size_t length) {
          parts.back().data.append(data, length);
          return true;
        });
    return parts;
  }

 private:
  LocalWebServer(std::unique_ptr<httplib::Server> server, std::string scheme)
      : server_(std::move(server)), scheme_(std::move(scheme)) {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::thread thread_;
  int port_ = 0;
};

// A host on 127.0.0.1 where nothing listens: a server's port taken and given back.
inline std::string UnreachableHost() {
  LocalWebServer gone;
  gone.Start();
  const std::string host = gone.Host();
  gone.Stop();
  return host;
}

}  // namespace vesk::test
