/*
 * Runs a real HTTPS server as a child process for as long as the object lives. The constructor
 * builds a folder of its own, makes two self-signed certificates, starts the server through the
 * shell and waits for it; the port and the process id come back through files in that folder. The
 * destructor uses that id to end the server, then deletes the folder. A failed step is recorded as
 * a test failure and does not throw, so the object exists even when no server runs.
 */
#pragma once

// Starts platform/tests/support/release_server.py on 127.0.0.1 with a certificate made for the run, and
// stops it again. Files put in root() are served under /files/.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace bkw::test {

class HttpsTestServer {
public:
    // `folder` gets the process id appended: CTest runs the tests of one program side by side.
    explicit HttpsTestServer(const std::filesystem::path& folder)
        : folder_(folder.string() + "_" + std::to_string(::getpid())) {
        // A "port" file left under the same name would end the wait below at once and give an old
        // port.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(root());
        makeCertificate("trusted");
        // The server never gets this pair: a client told to trust only this certificate meets a
        // server that presents another one.
        makeCertificate("untrusted");
        const std::filesystem::path portFile = folder_ / "port";
        const std::string command = "python3 '" BKW_SOURCE_DIR "/platform/tests/support/release_server.py'"
            " --root '" + root().string() + "' --cert '" + certificate("trusted").string() +
            "' --key '" + (folder_ / "trusted.key").string() + "' --port-file '" + portFile.string() +
            "' >/dev/null 2>&1 & echo $! > '" + (folder_ / "pid").string() + "'";
        // The status is that of the last command, the echo, since the server runs in the
        // background; a server that fails to start shows only by its missing port.
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot start the test server";
            return;
        }
        // A busy machine may take long to start Python and make the certificates.
        for (int i = 0; i < 2400 && !std::filesystem::exists(portFile); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // If the file never appeared within the 60 seconds (2400 waits of 25 ms), the read fails
        // and port_ stays 0.
        std::ifstream(portFile) >> port_;
        std::ifstream(folder_ / "pid") >> pid_;
        if (port_ == 0) {
            ADD_FAILURE() << "the test server did not start";
        }
    }
    ~HttpsTestServer() {
        // An id of 0 would send the signal to the test program's whole process group.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::filesystem::path folder() const { return folder_; }
    std::filesystem::path root() const { return folder_ / "root"; }
    std::filesystem::path certificate(const std::string& name) const { return folder_ / (name + ".pem"); }
    void serve(const std::string& name, const std::string& content) const {
        std::ofstream(root() / name, std::ios::binary) << content;
    }

private:
    void makeCertificate(const std::string& name) {
        // Clients compare the address they connect to with subjectAltName, so the IP has to stand
        // there; -nodes leaves the key without a passphrase, which nobody could type here.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" + (folder_ / (name + ".key")).string() +
            "' -out '" + certificate(name).string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "openssl cannot make a test certificate";
        }
    }

    std::filesystem::path folder_;
    int port_ = 0;
    pid_t pid_ = 0;
};

} // namespace bkw::test
