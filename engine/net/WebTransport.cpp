#include "engine/net/WebTransport.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/net/FileTransport.h"
#include "engine/net/HttpTransport.h"
#include "engine/net/LocalUrl.h"
#include "engine/net/PackageTransport.h"

namespace engine {

WebTransport* WebTransport::forUrl(std::string_view url) {
    static FileTransport file;
    static PackageTransport package;
    static HttpTransport http;
    std::string scheme = urlScheme(url);
    if (scheme == "http" || scheme == "https") return &http;
    if (scheme == "file") return &file;
    if (scheme == "jar") return &package;
    return nullptr;
}

void WorkerTransport::start(std::shared_ptr<WebTransfer> transfer, Engine& engine) {
    // The job owns its share of the transfer, so the request may be dropped while it runs.
    engine.workers().post([this, transfer = std::move(transfer)] {
        try {
            run(*transfer);
        } catch (const std::exception& e) {
            transfer->finish(WebResult::ConnectionError, e.what());
        } catch (...) {
            transfer->finish(WebResult::ConnectionError, "unknown failure");
        }
        // A transfer is never left pending, whatever the transport did.
        if (!transfer->stopped()) {
            transfer->finish(WebResult::ConnectionError, "the transfer ended without a result");
        }
    });
}

}  // namespace engine
